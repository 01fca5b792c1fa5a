// The reference scan on the test game compiled for the console's processor: for every byte,
// half and word of every variable, exactly the loads, stores and bases that the relocations
// the linker kept and nm's symbol table show.
#include "tests/code_analysis/compiled_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_analysis/code_references.h"
#include "tests/code_analysis/compiled_game_suite.h"

namespace {

using compiled_game::CompiledGame;
using compiled_game::Expected;

// Puts the scan's results into the type the relocations are turned into, in the scan's own order,
// so both sides can go through the same listing.
std::vector<Expected> scanned(const mips::CodeImage& code, std::uint32_t address,
                              std::uint32_t bytes, std::uint32_t gp) {
  std::vector<Expected> found;
  for (const mips::CodeReference& reference :
       mips::findCodeReferences(code, {address, bytes}, gp)) {
    const char kind = reference.kind == mips::ReferenceKind::Read    ? 'R'
                      : reference.kind == mips::ReferenceKind::Write ? 'W'
                                                                     : 'B';
    found.push_back({kind, reference.address, reference.effectiveAddress});
  }
  return found;
}

// Comparing text makes a failure show the differing references in readable hex. Order counts too:
// expectedReferences sorts by instruction address, so the scan has to report in that order.
std::string listing(const std::vector<Expected>& references) {
  std::string text;
  for (const Expected& e : references) {
    char line[40];
    std::snprintf(line, sizeof line, "%c %08X %08X\n", e.kind, static_cast<unsigned>(e.address),
                  static_cast<unsigned>(e.effectiveAddress));
    text += line;
  }
  return text;
}

class CompiledGameTest : public CompiledGameSuite {
 protected:
  // Covers all 2 MiB from 80000000, so a scan of it also meets the words of data outside .text.
  static mips::CodeImage wholeMemory(const CompiledGame& game) { return {game.image, 0x80000000}; }
};

TEST_F(CompiledGameTest, FindsTheGpTheStartUpSets) {
  for (const CompiledGame& game : games_) {
    // The setting is searched for in the whole image and compared with the linker's _gp symbol,
    // which is independent of the scan.
    const auto gp = mips::findGpSetting(wholeMemory(game));
    ASSERT_TRUE(gp) << game.elfPath;
    EXPECT_EQ(gp->value, game.symbol("_gp").address) << game.elfPath;
  }
}

TEST_F(CompiledGameTest, FindsExactlyTheAccessesTheRelocationsShowForEveryPartOfEveryVariable) {
  for (const CompiledGame& game : games_) {
    const std::vector<std::uint8_t> text = game.textBytes();
    const mips::CodeImage code{text, game.textAddress};
    const std::uint32_t gp = game.symbol("_gp").address;
    std::size_t accessesSeen = 0;
    for (const std::string& name : compiled_game::variableNames(game)) {
      const compiled_game::Symbol& variable = game.symbol(name);
      for (std::uint32_t bytes : {1u, 2u, 4u}) {
        // The last piece may reach past the variable: one of 6 bytes is tried in words at +0 and
        // +4, the second covering bytes 4 to 7. Both sides get the same span, so a neighbour's
        // accesses appear in both.
        for (std::uint32_t at = variable.address; at < variable.address + variable.size;
             at += bytes) {
          const std::vector<Expected> expected = compiled_game::expectedReferences(game, at, bytes);
          accessesSeen += expected.size();
          EXPECT_EQ(listing(scanned(code, at, bytes, gp)), listing(expected))
              << game.elfPath << ": " << name << " +" << at - variable.address << ", " << bytes
              << " bytes";
        }
      }
    }
    // The relocations do name accesses: an empty expectation everywhere would prove nothing.
    EXPECT_GT(accessesSeen, 50u) << game.elfPath;
  }
}

TEST_F(CompiledGameTest, AWholeMemoryScanFindsTheSameWithTheGpItFoundItself) {
  for (const CompiledGame& game : games_) {
    const auto gp = mips::findGpSetting(wholeMemory(game));
    ASSERT_TRUE(gp);
    for (const std::string& name : compiled_game::variableNames(game)) {
      const compiled_game::Symbol& variable = game.symbol(name);
      const std::uint32_t bytes = std::min(variable.size, 4u);
      // The expectation comes from .text alone, while the scan reads everything, so a data word
      // mistaken for an access to the variable would show up as an extra entry and fail the test.
      EXPECT_EQ(listing(scanned(wholeMemory(game), variable.address, bytes, gp->value)),
                listing(compiled_game::expectedReferences(game, variable.address, bytes)))
          << game.elfPath << ": " << name;
    }
  }
}

TEST_F(CompiledGameTest, FindsTheDecrementOfLivesInHitAndTheTableBaseOfAComputedIndex) {
  for (const CompiledGame& game : games_) {
    const std::uint32_t gp = game.symbol("_gp").address;
    const compiled_game::Symbol& hit = game.symbol("hit");
    const compiled_game::Symbol& lives = game.symbol("lives");
    bool storeInHit = false;
    for (const mips::CodeReference& r :
         mips::findCodeReferences(wholeMemory(game), {lives.address, 4}, gp)) {
      // Only a write whose instruction lies inside hit(), from its address up to its size, counts;
      // stores to lives elsewhere do not satisfy the test.
      if (r.kind == mips::ReferenceKind::Write && r.address >= hit.address &&
          r.address < hit.address + hit.size) {
        storeInHit = true;
      }
    }
    EXPECT_TRUE(storeInHit) << game.elfPath << ": no store to lives in hit()";

    // enemyHealth[index] -= amount: the element is reached through the table's start only.
    const compiled_game::Symbol& hurtEnemy = game.symbol("hurtEnemy");
    // Element 5 starts 20 bytes after the table does. That is within the 256 bytes below a value
    // in which a base is still reported, so the table's start shows up for it.
    const std::uint32_t element = game.symbol("enemyHealth").address + 5 * 4;
    bool baseInHurtEnemy = false;
    for (const mips::CodeReference& r :
         mips::findCodeReferences(wholeMemory(game), {element, 4}, gp)) {
      // The index is known only at run time, so a read or write of this very element reported
      // inside hurtEnemy() would be an address the scan made up.
      EXPECT_FALSE(r.address >= hurtEnemy.address &&
                   r.address < hurtEnemy.address + hurtEnemy.size &&
                   r.kind != mips::ReferenceKind::Base)
          << game.elfPath;
      if (r.kind == mips::ReferenceKind::Base && r.address >= hurtEnemy.address &&
          r.address < hurtEnemy.address + hurtEnemy.size) {
        // Each base in the function sets the flag anew, so if there are several, the last one
        // reported must be the table's start.
        baseInHurtEnemy = r.effectiveAddress == game.symbol("enemyHealth").address;
      }
    }
    EXPECT_TRUE(baseInHurtEnemy) << game.elfPath << ": no table base in hurtEnemy()";
  }
}

}  // namespace
