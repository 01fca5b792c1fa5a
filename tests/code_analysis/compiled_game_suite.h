// The base of every suite over the compiled test games: the games loaded once a test, or the
// test skipped with the reason where the build had no cross tools to make them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/code_analysis/compiled_game.h"

class CompiledGameSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    if (compiled_game::compiledGamePaths().empty()) {
      GTEST_SKIP() << compiled_game::missingToolsMessage();
    }
    std::string error;
    ASSERT_TRUE(compiled_game::loadCompiledGames(games_, error)) << error;
  }

  // A suite's own SetUp goes on only when this one has the games.
  bool haveGames() const { return !IsSkipped() && !HasFatalFailure(); }

  // The optimised build: its hit() is the one a game's would look like.
  const compiled_game::CompiledGame& optimised() const { return games_.back(); }

  std::vector<compiled_game::CompiledGame> games_;
};
