// A folder of the test's own, removed afterwards, with one file in it whose bytes the test
// puts and takes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gives a test an empty folder under the temporary directory, named after the suite, the test and
// the process id, and deletes it with all its contents at the end. folder and path are empty until
// SetUp has run, so a derived constructor cannot use them. The file at path does not exist until
// something writes it.
class ScratchFileTest : public ::testing::Test {
 protected:
  explicit ScratchFileTest(std::string fileName) : fileName_(std::move(fileName)) {}

  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::path(::testing::TempDir()) /
             (std::string(test->test_suite_name()) + "_" + test->name() + "_" +
              std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / fileName_).string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::vector<std::uint8_t> fileBytes() const {
    std::ifstream in(path, std::ios::binary);
    // A file that is missing or cannot be opened gives an empty vector, just as an empty file
    // does.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void putFileBytes(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path folder;
  std::string path;

 private:
  std::string fileName_;
};
