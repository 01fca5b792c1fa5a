// Holds the Windows programs, as the win32 preset built them, against the control table in
// front_end/: the compiled dialog template byte for byte, the icon group, the resource
// language, and a static runtime (nothing but system DLLs imported). Every program of the ZIP
// carries a version resource and no manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front_end/dialog_template.h"
#include "tests/win32/pe_image.h"

namespace {

// Checks built programs by parsing them from disk, with the folder taken from an environment
// variable; an empty result here makes the fixtures skip their tests. Each fixture loads one
// program into a PeImage before the test body runs, and the tests ask it for resources, imports
// and the subsystem. The dialog test builds the expected bytes from the control table with
// TemplateWriter and compares them with the compiled ones. The version test goes the other way and
// parses the compiled bytes into a tree of VersionNode. Little-endian reads go through le16 and
// le32, which check no bounds, so sizes are tested before they are called.
std::string binDir() {
  const char* dir = std::getenv("ZEKUCODE_WIN32_BIN_DIR");
  return dir != nullptr ? dir : "";
}

// DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items as the dialog manager reads them.
class TemplateWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  // Low byte first, as in the compiled resource: 0x1234 is written as 34 12.
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xFF));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  // Low word first, which together with u16 gives little-endian order for all four bytes.
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // The cast keeps the two's complement bits, so -1 is written as FF FF.
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  // Widens each character to a 16-bit unit and ends with a zero unit. This matches UTF-16 for
  // ASCII text only; an empty text becomes just the zero unit.
  void ascii(const char* text) {
    for (; *text != '\0'; ++text) u16(static_cast<unsigned char>(*text));
    u16(0);
  }
  void utf16(const char16_t* text) {
    for (; *text != u'\0'; ++text) u16(*text);
    u16(0);
  }
  // Counts from the start of bytes_, which is also the start of the template, so the padding falls
  // where the dialog manager expects it.
  void alignTo4() {
    while (bytes_.size() % 4 != 0) u8(0);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct ExpectedTemplate {
  std::vector<std::uint8_t> bytes;
  // Offset in bytes of each control, after its padding, in the order of kDialogControls;
  // whereInTemplate relies on that order.
  std::vector<std::size_t> controlStarts;
};

// Writes the header, then one item per table row. The fields have no tags, so their order and
// widths are the format: one missing or wrongly sized field shifts all that follows.
ExpectedTemplate templateFromTable() {
  const auto& dialog = kDialogTemplate;
  TemplateWriter out;
  out.u16(1);       // dlgVer
  out.u16(0xFFFF);  // signature: extended template
  out.u32(dialog.helpId);
  out.u32(dialog.extendedStyle);
  out.u32(dialog.style);
  out.u16(static_cast<std::uint16_t>(kDialogControls.size()));
  out.i16(dialog.x);
  out.i16(dialog.y);
  out.i16(dialog.width);
  out.i16(dialog.height);
  out.u16(0);  // no menu
  out.u16(0);  // the standard dialog class
  out.ascii(dialog.caption);
  // An extended template holds these font fields only when its style asks for a font. They are
  // written here without looking at dialog.style, so the style in the table has to agree.
  out.u16(dialog.fontPointSize);
  out.u16(dialog.fontWeight);
  out.u8(dialog.fontItalic);
  out.u8(dialog.fontCharset);
  out.utf16(dialog.fontFace);

  ExpectedTemplate expected;
  for (const auto& control : kDialogControls) {
    // Padding goes before an item, not after it, so the last control is followed by none. The
    // start is noted after the padding, which therefore counts as part of the previous item or of
    // the header.
    out.alignTo4();
    expected.controlStarts.push_back(out.size());
    out.u32(0);  // help id
    out.u32(0);  // extended style
    out.u32(control.style);
    out.i16(control.x);
    out.i16(control.y);
    out.i16(control.width);
    out.i16(control.height);
    // Extended items have a 32-bit id, where the older item format has 16 bits.
    out.u32(static_cast<std::uint32_t>(control.id));
    // 0xFFFF says that the next word is a predefined class number and not the first character of a
    // class name.
    out.u16(0xFFFF);  // class by atom
    out.u16(static_cast<std::uint16_t>(control.controlClass));
    out.ascii(control.text);
    out.u16(0);  // no creation data
  }
  expected.bytes = out.bytes();
  return expected;
}

// Names the place of a mismatch for the failure message. The starts ascend, so the last one not
// beyond the offset wins: with starts 100 and 140, offset 150 is byte 10 of control 2. An offset
// before the first start stays in the header.
std::string whereInTemplate(const ExpectedTemplate& expected, std::size_t offset) {
  std::string where = "the template header";
  for (std::size_t i = 0; i < expected.controlStarts.size(); ++i) {
    if (offset >= expected.controlStarts[i]) {
      where = "control " + std::to_string(i + 1) + " (\"" + kDialogControls[i].text + "\", byte " +
              std::to_string(offset - expected.controlStarts[i]) + " of it)";
    }
  }
  return where;
}

// A file that cannot be opened gives an empty vector, so callers have to check the size before
// indexing.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

// Reads four bytes from at without a check; the caller must know they exist.
std::uint32_t le32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
         static_cast<std::uint32_t>(data[at + 2]) << 16 |
         static_cast<std::uint32_t>(data[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

// For the window programs, which have the dialog and icons. A skip or a failed load in SetUp keeps
// the test body from running, so the tests can take image_ as filled.
class ProgramResources : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (binDir().empty()) GTEST_SKIP() << "ZEKUCODE_WIN32_BIN_DIR is not set";
    path_ = binDir() + "/" + GetParam();
    if (!std::ifstream(path_).good()) {
      GTEST_SKIP() << path_ << " is missing; build the win32 preset first";
    }
    std::string error;
    ASSERT_TRUE(image_.load(path_, error)) << error;
  }

  std::string path_;
  PeImage image_;
};

TEST_P(ProgramResources, DialogTemplateIsTheControlTableByteForByte) {
  const auto dialogs =
      image_.find(ResourceKey::of(kResourceTypeDialog), ResourceKey::of(u"DIALOG1"));
  // Has to stop the test on failure, because dialogs[0] is used right after it.
  ASSERT_EQ(dialogs.size(), 1u) << "one dialog DIALOG1, in one language";
  EXPECT_EQ(dialogs[0]->language, kDialogTemplate.language);

  const ExpectedTemplate expected = templateFromTable();
  const std::vector<std::uint8_t>& actual = dialogs[0]->bytes;
  // The form with both end iterators stops at the end of the shorter sequence, so templates of
  // different length can be compared.
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.bytes.begin(), expected.bytes.end());
  // Both ends are tested: if one template is merely the beginning of the other, only one iterator
  // has reached its end.
  if (mismatch.first != actual.end() || mismatch.second != expected.bytes.end()) {
    const auto offset = static_cast<std::size_t>(mismatch.first - actual.begin());
    ADD_FAILURE() << "the compiled template differs from the control table at byte " << offset
                  << ", in " << whereInTemplate(expected, offset) << " (" << actual.size()
                  << " bytes compiled, " << expected.bytes.size() << " expected)";
  }
}

// Icon group 102: a 32x32 and a 16x16 image of 16 colours, icons 1 and 2, exactly the images
// of the committed zekucode.ico.
TEST_P(ProgramResources, IconGroup102HoldsTheTwoSixteenColourImages) {
  const auto groups =
      image_.find(ResourceKey::of(kResourceTypeGroupIcon), ResourceKey::of(std::uint16_t{102}));
  ASSERT_EQ(groups.size(), 1u);
  const std::vector<std::uint8_t>& group = groups[0]->bytes;
  // A 6-byte header and two 14-byte entries. The exact size, 34, also keeps the fixed offsets used
  // below inside the data.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(le16(group, 2), 1) << "an icon group";
  ASSERT_EQ(le16(group, 4), 2) << "two images";

  const std::vector<std::uint8_t> ico = readFile(ZEKUCODE_ICON_FILE);
  // An .ico file has the same 6-byte header but 16-byte entries: they end in a 4-byte file offset
  // where the group has a 2-byte icon number.
  ASSERT_GE(ico.size(), 6u + 2 * 16);
  struct Image {
    int size;
    std::uint16_t id;
  };
  // In the order of the group's entries, which must also be the order of the images in the .ico
  // file, as one index is used for both.
  const Image images[] = {{32, 1}, {16, 2}};
  for (std::size_t i = 0; i < 2; ++i) {
    // Entries start at 6 and 20. Within one, the bytes are width, height and colour count, then
    // planes at +4, bits at +6, data size at +8 and icon number at +12.
    const std::size_t entry = 6 + i * 14;
    SCOPED_TRACE("image " + std::to_string(images[i].size));
    EXPECT_EQ(group[entry], images[i].size);
    EXPECT_EQ(group[entry + 1], images[i].size);
    EXPECT_EQ(group[entry + 2], 16) << "colours";
    EXPECT_EQ(le16(group, entry + 4), 1) << "planes";
    EXPECT_EQ(le16(group, entry + 6), 4) << "bits per pixel";
    EXPECT_EQ(le16(group, entry + 12), images[i].id) << "icon number";

    // The group holds no pixels; its icon number leads to a separate icon resource with the image.
    const auto icons =
        image_.find(ResourceKey::of(kResourceTypeIcon), ResourceKey::of(le16(group, entry + 12)));
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->language, kDialogTemplate.language);
    EXPECT_EQ(icons[0]->bytes.size(), le32(group, entry + 8));
    const std::size_t icoEntry = 6 + i * 16;
    const std::size_t icoSize = le32(ico, icoEntry + 8);
    const std::size_t icoOffset = le32(ico, icoEntry + 12);
    // Must come before the copy, which forms pointers straight from the offsets read from the
    // file.
    ASSERT_LE(icoOffset + icoSize, ico.size());
    const std::vector<std::uint8_t> committed(ico.data() + icoOffset,
                                              ico.data() + icoOffset + icoSize);
    EXPECT_EQ(icons[0]->bytes, committed) << "the image of platform/win32/zekucode.ico";
  }
}

TEST_P(ProgramResources, EveryResourceIsJapanese) {
  // Without this, a program with no resources would pass, as the loop would have nothing to check.
  ASSERT_FALSE(image_.resources().empty());
  for (const Resource& resource : image_.resources()) {
    EXPECT_EQ(resource.language, 0x0411)
        << resource.type.describe() << " " << resource.name.describe();
  }
}

// -static, -static-libgcc and -static-libstdc++: a plain Windows needs no extra DLL.
TEST_P(ProgramResources, ImportsOnlySystemDllsAndIsAWindowProgram) {
  const std::vector<std::string> system = {"kernel32.dll", "user32.dll",   "gdi32.dll",
                                           "comdlg32.dll", "advapi32.dll", "msvcrt.dll",
                                           "shell32.dll",  "ntdll.dll"};
  ASSERT_FALSE(image_.importedDlls().empty());
  // Taken by value because it is lowered in place: DLL names ignore case on Windows, so
  // "KERNEL32.dll" has to match "kernel32.dll".
  for (std::string dll : image_.importedDlls()) {
    std::transform(dll.begin(), dll.end(), dll.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(std::find(system.begin(), system.end(), dll), system.end())
        << dll << " is not a system DLL";
  }
  // The subsystem value for a program with windows; a console program has 3.
  constexpr std::uint16_t kWindowsGui = 2;
  EXPECT_EQ(image_.subsystem(), kWindowsGui);
}

// One node of a VS_VERSIONINFO tree: a key, its value, and the nodes within it.
struct VersionNode {
  std::u16string key;
  std::vector<std::uint8_t> value;
  // Set from wType. It decides whether the stored value length counts 16-bit characters or bytes.
  bool textValue = false;
  std::vector<VersionNode> children;

  // Looks at direct children only and returns the first match, or null. The pointer refers into
  // children, so the tree must outlive it.
  const VersionNode* child(const std::u16string& name) const {
    for (const VersionNode& node : children) {
      if (node.key == name) return &node;
    }
    return nullptr;
  }
  // Stops at the first zero unit, so the stored terminator is not part of the result, and shows
  // characters outside ASCII as '?'.
  std::string text() const {
    std::string ascii;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
      const auto unit = static_cast<std::uint16_t>(value[i] | value[i + 1] << 8);
      if (unit == 0) break;
      ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return ascii;
  }
};

// Rounds up and leaves multiples of 4 alone: 38 gives 40, and 40 stays 40.
std::size_t alignedTo4(std::size_t offset) {
  return (offset + 3) & ~std::size_t{3};
}

// wLength, wValueLength (in characters for a text value), wType, the key, then the value and
// the children, each on a 4-byte boundary. False where a length runs past its parent.
bool readVersionNode(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t end,
                     VersionNode& node) {
  if (at + 6 > end) return false;
  const std::size_t length = le16(data, at);
  const std::size_t valueLength = le16(data, at + 2);
  node.textValue = le16(data, at + 4) == 1;
  // A length below the 6 header bytes is refused. This also makes the loop over the children end,
  // since each accepted child moves p forward by at least 6.
  if (length < 6 || at + length > end) return false;
  const std::size_t nodeEnd = at + length;
  std::size_t p = at + 6;
  // Leaves p on the key's zero unit. For the root, the 15 characters of VS_VERSION_INFO take it
  // from 6 to 36; skipping the zero gives 38, aligned to 40. A 52-byte value then ends at 92,
  // where the first child begins.
  for (; p + 1 < nodeEnd && le16(data, p) != 0; p += 2) node.key += char16_t{le16(data, p)};
  p = alignedTo4(p + 2);
  const std::size_t valueBytes = node.textValue ? valueLength * 2 : valueLength;
  // Checked against this node's own end, not that of the data, so a value cannot run into a
  // sibling.
  if (p + valueBytes > nodeEnd) return false;
  node.value.assign(data.begin() + static_cast<std::ptrdiff_t>(p),
                    data.begin() + static_cast<std::ptrdiff_t>(p + valueBytes));
  p = alignedTo4(p + valueBytes);
  // What is left of the node after the value is its children. Alignment may carry p past nodeEnd,
  // which ends the loop too.
  while (p < nodeEnd) {
    VersionNode child;
    if (!readVersionNode(data, p, nodeEnd, child)) return false;
    // The recursive call reports only success, so the length is read again to find the next
    // sibling.
    const std::size_t childLength = le16(data, p);
    node.children.push_back(std::move(child));
    p = alignedTo4(p + childLength);
  }
  return true;
}

// Separate from ProgramResources so that the command-line program, which is not held to the dialog
// and window checks, still gets the version and manifest tests.
class ZipProgram : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (binDir().empty()) GTEST_SKIP() << "ZEKUCODE_WIN32_BIN_DIR is not set";
    const std::string path = binDir() + "/" + GetParam();
    if (!std::ifstream(path).good()) {
      GTEST_SKIP() << path << " is missing; build the win32 preset first";
    }
    std::string error;
    ASSERT_TRUE(image_.load(path, error)) << error;
  }
  PeImage image_;
};

TEST_P(ZipProgram, VersionResourceNamesProductVersionAndLicence) {
  constexpr std::uint16_t kResourceTypeVersion = 16;
  const auto versions =
      image_.find(ResourceKey::of(kResourceTypeVersion), ResourceKey::of(std::uint16_t{1}));
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0]->language, kDialogTemplate.language);
  const std::vector<std::uint8_t>& bytes = versions[0]->bytes;
  VersionNode root;
  // The root node must fit the whole resource; a false from a nested node comes up to here as
  // well.
  ASSERT_TRUE(readVersionNode(bytes, 0, bytes.size(), root)) << "a malformed VS_VERSIONINFO";
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");

  // VS_FIXEDFILEINFO: signature, structure version, then the file version's high word pair.
  ASSERT_EQ(root.value.size(), 52u);
  EXPECT_EQ(le32(root.value, 0), 0xFEEF04BDu);
  const std::string version = ZEKUCODE_VERSION;
  // Version "1.2" gives major 1 and minor 2, packed below as 0x00010002. The conversion stops at
  // the first character that is not a digit, so a further ".3" would not change the minor number.
  const std::size_t dot = version.find('.');
  const std::uint32_t major = static_cast<std::uint32_t>(std::stoul(version.substr(0, dot)));
  const std::uint32_t minor = static_cast<std::uint32_t>(std::stoul(version.substr(dot + 1)));
  // The high halves of the two binary versions, at offsets 8 and 16; the low halves are not
  // compared.
  EXPECT_EQ(le32(root.value, 8), major << 16 | minor) << "FILEVERSION";
  EXPECT_EQ(le32(root.value, 16), major << 16 | minor) << "PRODUCTVERSION";

  const VersionNode* strings = root.child(u"StringFileInfo");
  ASSERT_NE(strings, nullptr);
  // The key is the language and code page in hex: 0411 is Japanese and 04B0 is 1200, the same pair
  // that the Translation value below has to hold as numbers.
  const VersionNode* table = strings->child(u"041104B0");
  ASSERT_NE(table, nullptr) << "the Japanese, Unicode string table";
  struct Expected {
    const char16_t* key;
    std::string text;
  };
  // The file name under test is also the expected OriginalFilename; without its last four
  // characters, ".exe", it is the InternalName.
  const std::string program = GetParam();
  const Expected rows[] = {
      {u"ProductName", "ZEKUCODE"},
      {u"ProductVersion", version},
      {u"FileVersion", version},
      {u"OriginalFilename", program},
      {u"InternalName", program.substr(0, program.size() - 4)},
      {u"LegalCopyright", "Copyright (c) 2026 ZEKUCODE contributors; MIT License"},
  };
  for (const Expected& row : rows) {
    const VersionNode* value = table->child(row.key);
    ASSERT_NE(value, nullptr) << std::string(row.key,
                                             row.key + std::char_traits<char16_t>::length(row.key));
    EXPECT_EQ(value->text(), row.text);
  }
  // The wording of the description is left open; it only has to be there and not be empty.
  const VersionNode* files = table->child(u"FileDescription");
  ASSERT_NE(files, nullptr);
  EXPECT_FALSE(files->text().empty());

  const VersionNode* translations = root.child(u"VarFileInfo");
  ASSERT_NE(translations, nullptr);
  const VersionNode* translation = translations->child(u"Translation");
  ASSERT_NE(translation, nullptr);
  // Four bytes are exactly one pair of language and code page, so a second translation would fail
  // here.
  ASSERT_EQ(translation->value.size(), 4u);
  EXPECT_EQ(le16(translation->value, 0), 0x0411);
  EXPECT_EQ(le16(translation->value, 2), 1200) << "Unicode";
}

// A manifest would bring in the newer common controls and change how the dialog looks.
TEST_P(ZipProgram, HasNoManifest) {
  constexpr std::uint16_t kResourceTypeManifest = 24;
  // Looks through all resources by type, so a manifest under any name or language is found.
  for (const Resource& resource : image_.resources()) {
    EXPECT_FALSE(resource.type == ResourceKey::of(kResourceTypeManifest))
        << resource.name.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ZipProgram,
                         ::testing::Values("zekucode.exe", "zekucode-sim.exe", "zekucode-cli.exe"),
                         [](const ::testing::TestParamInfo<const char*>& testCase) {
                           // GoogleTest does not accept '-' or '.' in a parameter name, so
                           // "zekucode-cli.exe" becomes "zekucodecli". The names must also differ
                           // from each other.
                           std::string name = testCase.param;
                           name = name.substr(0, name.size() - 4);
                           std::erase(name, '-');
                           return name;
                         });

// The command-line program is left out, since these tests require a dialog, icons and the window
// subsystem.
INSTANTIATE_TEST_SUITE_P(WindowsPrograms, ProgramResources,
                         ::testing::Values("zekucode.exe", "zekucode-sim.exe"),
                         [](const ::testing::TestParamInfo<const char*>& testCase) {
                           return std::string(testCase.param) == "zekucode.exe" ? "Direct"
                                                                                : "Simulated";
                         });

}  // namespace
