// Reads what the tests need from a 32-bit Windows executable or DLL: its subsystem, the DLLs it
// imports, the names it exports and its resources (type, name, language and bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A resource type or name: a number, or a text (rc compilers store names in upper case).
struct ResourceKey {
  bool isNumber = true;
  std::uint16_t number = 0;
  std::u16string text;

  static ResourceKey of(std::uint16_t id) { return ResourceKey{true, id, {}}; }
  static ResourceKey of(const char16_t* name) { return ResourceKey{false, 0, name}; }
  bool operator==(const ResourceKey& other) const {
    return isNumber == other.isNumber && (isNumber ? number == other.number : text == other.text);
  }
  std::string describe() const;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = 0;
  std::vector<std::uint8_t> bytes;
};

inline constexpr std::uint16_t kResourceTypeIcon = 3;
inline constexpr std::uint16_t kResourceTypeDialog = 5;
inline constexpr std::uint16_t kResourceTypeGroupIcon = 14;

class PeImage {
 public:
  // False, with a message, when the file is missing or not a PE32 image.
  bool load(const std::string& path, std::string& error);

  std::uint16_t subsystem() const { return subsystem_; }
  const std::vector<std::string>& importedDlls() const { return importedDlls_; }
  // The DLL's own name in its export directory and its exported names, in table order (sorted,
  // as the loader's binary search needs them); both empty when nothing is exported.
  const std::string& exportName() const { return exportName_; }
  const std::vector<std::string>& exportedNames() const { return exportedNames_; }
  const std::vector<Resource>& resources() const { return resources_; }
  // Every resource of this type and name, in any language.
  std::vector<const Resource*> find(const ResourceKey& type, const ResourceKey& name) const;

 private:
  bool fileOffsetOf(std::uint32_t rva, std::size_t& offset) const;
  bool readText(std::uint32_t rva, std::string& text) const;
  bool readExportDirectory(std::uint32_t rva, std::string& error);
  bool readResourceDirectory(std::uint32_t base, std::uint32_t directory, int level,
                             Resource partial, std::string& error);

  struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
  };
  std::vector<std::uint8_t> file_;
  std::vector<Section> sections_;
  std::uint16_t subsystem_ = 0;
  std::vector<std::string> importedDlls_;
  std::string exportName_;
  std::vector<std::string> exportedNames_;
  std::vector<Resource> resources_;
};
