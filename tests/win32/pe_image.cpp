// A small, bounds-checked reader of PE32 headers, import, export and resource directories.
#include "tests/win32/pe_image.h"

#include <fstream>
#include <iterator>

namespace {

// Turns a program file into lists of imported DLLs, exported names and resources without loading
// it as Windows would. PeImage::load keeps the whole file in file_, checks the headers, fills
// sections_, and then follows the import, export and resource directories. The section table has
// to come first, because addresses in those directories are RVAs and fileOffsetOf needs sections_
// to turn them into file positions. A read past the end makes a step return false with a message,
// to which load adds the path. Results are appended to the members, so an object is meant for one
// load.
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
// 64-bit images carry 0x20B here and place their data directories elsewhere, so load refuses them.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
// In the PE32 optional header.
constexpr std::size_t kSubsystemOffset = 68;
constexpr std::size_t kDataDirectoriesOffset = 96;
constexpr int kExportDirectory = 0;
constexpr int kImportDirectory = 1;
constexpr int kResourceDirectory = 2;
// Has two uses in a resource entry: on the name it marks an offset to a text, on the target an
// offset to a subdirectory. The other 31 bits are the offset.
constexpr std::uint32_t kHighBit = 0x80000000u;

}  // namespace

// For test messages: the number 5 gives "#5", and a character outside ASCII becomes '?'.
std::string ResourceKey::describe() const {
  if (isNumber) return "#" + std::to_string(number);
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

namespace {

// Little-endian whatever the host: bytes 50 45 give 0x4550. Past the end it returns false and
// leaves value alone, so calls can be chained with ||.
bool readU16(const std::vector<std::uint8_t>& data, std::size_t at, std::uint16_t& value) {
  if (at + 2 > data.size()) return false;
  value = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
  return true;
}

bool readU32(const std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t& value) {
  if (at + 4 > data.size()) return false;
  // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  value = static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
          (static_cast<std::uint32_t>(data[at + 2]) << 16) |
          (static_cast<std::uint32_t>(data[at + 3]) << 24);
  return true;
}

}  // namespace

// Finds the section holding the RVA and adds the distance into it to the section's file position.
// With virtualAddress 0x1000, rawOffset 0x400 and rawSize 0x200, RVA 0x1010 gives offset 0x410.
bool PeImage::fileOffsetOf(std::uint32_t rva, std::size_t& offset) const {
  for (const Section& section : sections_) {
    // Either size can be the larger: raw data is padded to the file alignment, and memory may go
    // on past the raw data.
    const std::uint32_t extent =
        section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
    if (rva >= section.virtualAddress && rva < section.virtualAddress + extent) {
      const std::uint32_t into = rva - section.virtualAddress;
      if (into >= section.rawSize) return false;  // in the zero-filled tail
      offset = section.rawOffset + into;
      return offset < file_.size();
    }
  }
  return false;
}

// A NUL-terminated text that must end inside the file.
bool PeImage::readText(std::uint32_t rva, std::string& text) const {
  std::size_t at = 0;
  if (!fileOffsetOf(rva, at)) return false;
  text.clear();
  // The bound is the end of the file, not of the section; text without a NUL before it is refused.
  for (; at < file_.size(); ++at) {
    if (file_[at] == 0) return true;
    text += static_cast<char>(file_[at]);
  }
  return false;
}

// The name table only: what the loader's GetProcAddress by name searches.
bool PeImage::readExportDirectory(std::uint32_t rva, std::string& error) {
  std::size_t directory = 0;
  std::uint32_t nameRva = 0;
  std::uint32_t nameCount = 0;
  std::uint32_t namesRva = 0;
  // In the export directory, +12 is the RVA of the DLL's name, +24 the number of names and +32 the
  // RVA of the name table.
  if (!fileOffsetOf(rva, directory) || !readU32(file_, directory + 12, nameRva) ||
      !readU32(file_, directory + 24, nameCount) || !readU32(file_, directory + 32, namesRva) ||
      !readText(nameRva, exportName_)) {
    error = "bad export directory";
    return false;
  }
  std::size_t names = 0;
  // With no names the table's RVA may be zero, so it is looked up only when there is something to
  // read.
  if (nameCount != 0 && !fileOffsetOf(namesRva, names)) {
    error = "export name table outside the file";
    return false;
  }
  for (std::uint32_t i = 0; i < nameCount; ++i) {
    std::uint32_t entry = 0;
    std::string name;
    // Table entries are 4-byte RVAs of the names themselves, hence the second lookup in readText.
    if (!readU32(file_, names + i * 4u, entry) || !readText(entry, name)) {
      error = "bad export name";
      return false;
    }
    exportedNames_.push_back(name);
  }
  return true;
}

bool PeImage::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

  std::uint32_t peOffset = 0;
  std::uint32_t signature = 0;
  // The order matters: the size test guards the two direct byte reads, and peOffset must be read
  // from 0x3C before the signature can be looked for there.
  if (file_.size() < 64 || file_[0] != 'M' || file_[1] != 'Z' || !readU32(file_, 0x3C, peOffset) ||
      !readU32(file_, peOffset, signature) || signature != kPeSignature) {
    error = path + " is not a PE image";
    return false;
  }
  const std::size_t coff = peOffset + 4;
  std::uint16_t sectionCount = 0;
  std::uint16_t optionalSize = 0;
  std::uint16_t magic = 0;
  const std::size_t optional = coff + kCoffHeaderSize;
  // Offset 2 of the COFF header is the section count and offset 16 the size of the optional
  // header, which starts right after the 20 COFF bytes.
  if (!readU16(file_, coff + 2, sectionCount) || !readU16(file_, coff + 16, optionalSize) ||
      !readU16(file_, optional, magic) || magic != kPe32Magic ||
      !readU16(file_, optional + kSubsystemOffset, subsystem_)) {
    error = path + " is not a 32-bit PE image";
    return false;
  }
  // Uses the stored size of the optional header, since the number of data directories can vary.
  const std::size_t sectionTable = optional + optionalSize;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = sectionTable + i * kSectionHeaderSize;
    Section section{};
    if (!readU32(file_, at + 8, section.virtualSize) ||
        !readU32(file_, at + 12, section.virtualAddress) ||
        !readU32(file_, at + 16, section.rawSize) || !readU32(file_, at + 20, section.rawOffset)) {
      error = path + ": truncated section table";
      return false;
    }
    sections_.push_back(section);
  }

  // Directory entries are 8 bytes, an RVA and a size; import, index 1, lies at 96 + 8 = 104 in the
  // optional header. An entry with RVA zero means the image has no such directory.
  auto directory = [&](int index, std::uint32_t& rva, std::uint32_t& size) {
    const std::size_t at = optional + kDataDirectoriesOffset + static_cast<std::size_t>(index) * 8;
    return readU32(file_, at, rva) && readU32(file_, at + 4, size);
  };

  std::uint32_t importRva = 0;
  std::uint32_t importSize = 0;
  if (directory(kImportDirectory, importRva, importSize) && importRva != 0) {
    std::size_t descriptor = 0;
    if (!fileOffsetOf(importRva, descriptor)) {
      error = path + ": import directory outside the file";
      return false;
    }
    // Descriptors are 20 bytes with the DLL name's RVA at +12. The list ends at a descriptor whose
    // name RVA is zero; its stored size is not consulted.
    for (;; descriptor += 20) {
      std::uint32_t nameRva = 0;
      if (!readU32(file_, descriptor + 12, nameRva)) {
        error = path + ": truncated import directory";
        return false;
      }
      if (nameRva == 0) break;
      std::string dll;
      if (!readText(nameRva, dll)) {
        error = path + ": import name outside the file";
        return false;
      }
      importedDlls_.push_back(dll);
    }
  }

  std::uint32_t exportRva = 0;
  std::uint32_t exportSize = 0;
  if (directory(kExportDirectory, exportRva, exportSize) && exportRva != 0 &&
      !readExportDirectory(exportRva, error)) {
    error = path + ": " + error;
    return false;
  }

  std::uint32_t resourceRva = 0;
  std::uint32_t resourceSize = 0;
  if (directory(kResourceDirectory, resourceRva, resourceSize) && resourceRva != 0) {
    // Starts at offset 0, level 0, with an empty Resource that gathers its keys on the way down.
    if (!readResourceDirectory(resourceRva, 0, 0, Resource{}, error)) {
      error = path + ": " + error;
      return false;
    }
  }
  return true;
}

// Three levels: type, name, language; a leaf is a data entry (RVA, size).
bool PeImage::readResourceDirectory(std::uint32_t base, std::uint32_t directory, int level,
                                    Resource partial, std::string& error) {
  std::size_t at = 0;
  std::uint16_t named = 0;
  std::uint16_t numbered = 0;
  // The level limit also ends the recursion when a subdirectory points back to one above it.
  if (level > 2 || !fileOffsetOf(base + directory, at) || !readU16(file_, at + 12, named) ||
      !readU16(file_, at + 14, numbered)) {
    error = "bad resource directory";
    return false;
  }
  // Named entries come before numbered ones in one array after the 16-byte header, so a single
  // loop covers both.
  for (int i = 0; i < named + numbered; ++i) {
    const std::size_t entry = at + 16 + static_cast<std::size_t>(i) * 8;
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    if (!readU32(file_, entry, name) || !readU32(file_, entry + 4, target)) {
      error = "truncated resource entry";
      return false;
    }
    ResourceKey key;
    if ((name & kHighBit) != 0) {
      std::size_t text = 0;
      std::uint16_t length = 0;
      // The text has a 16-bit length in front and no terminator; its offset counts from the start
      // of the resource section's root directory.
      if (!fileOffsetOf(base + (name & ~kHighBit), text) || !readU16(file_, text, length)) {
        error = "bad resource name";
        return false;
      }
      key.isNumber = false;
      for (std::uint16_t k = 0; k < length; ++k) {
        std::uint16_t unit = 0;
        if (!readU16(file_, text + 2 + k * 2u, unit)) {
          error = "truncated resource name";
          return false;
        }
        key.text += static_cast<char16_t>(unit);
      }
    } else {
      key.number = static_cast<std::uint16_t>(name);
    }

    // A fresh copy for each entry, so that one entry's key does not leak into its siblings.
    Resource next = partial;
    if (level == 0) next.type = key;
    if (level == 1) next.name = key;
    if (level == 2) next.language = key.number;

    // A target of 0x80000030 means the subdirectory at offset 0x30 from base, one level down.
    if ((target & kHighBit) != 0) {
      if (!readResourceDirectory(base, target & ~kHighBit, level + 1, next, error)) return false;
      continue;
    }
    std::size_t dataEntry = 0;
    std::uint32_t dataRva = 0;
    std::uint32_t dataSize = 0;
    std::size_t data = 0;
    // The data entry is found relative to base, but the address inside it is an RVA of the image,
    // so it is looked up without base. The size is checked before the copy below forms its
    // iterators.
    if (level != 2 || !fileOffsetOf(base + target, dataEntry) ||
        !readU32(file_, dataEntry, dataRva) || !readU32(file_, dataEntry + 4, dataSize) ||
        !fileOffsetOf(dataRva, data) || data + dataSize > file_.size()) {
      error = "bad resource data entry";
      return false;
    }
    next.bytes.assign(file_.begin() + static_cast<std::ptrdiff_t>(data),
                      file_.begin() + static_cast<std::ptrdiff_t>(data + dataSize));
    resources_.push_back(next);
  }
  return true;
}

// The pointers refer into resources_, so they hold only while this object lives and is not loaded
// again.
std::vector<const Resource*> PeImage::find(const ResourceKey& type, const ResourceKey& name) const {
  std::vector<const Resource*> found;
  for (const Resource& resource : resources_) {
    if (resource.type == type && resource.name == name) found.push_back(&resource);
  }
  return found;
}
