// The search command's arguments as read, and its actions: new and next take a step on the
// console, undo takes one back, list shows the candidates in one of three forms. The reading is
// search_command.cpp's, the steps search_step_runs.cpp's, the lists search_lists.cpp's.
#pragma once

#include <cstdint>

#include "cli/cli_command.h"
#include "common/app_state.h"
#include "console_access/search_steps.h"
#include "memory_tools/search_condition.h"

enum class SearchAction { New, Next, List, Undo };

struct SearchArguments {
  SearchAction action = SearchAction::List;
  const char* sessionPath = "zekucode.search";
  // new
  SearchValueType type{};
  std::uint32_t rangeOffset = 0;  // console address - 0x80000000
  std::uint32_t rangeLength = kMemoryImageSize;
  // new (a first test, when testGiven) and next; next reads the VALUE once the session gives
  // its size and signedness
  bool testGiven = false;
  SearchTest test = SearchTest::Changed;
  const char* valueText = nullptr;
  SearchBaseline baseline = SearchBaseline::Previous;
  // list
  std::uint32_t limit = 100;
  enum class ListForm { Lines, Codes, WatchEntries } form = ListForm::Lines;
  const char* listValueText = nullptr;  // --value, read once the session gives the type
  const char* name = nullptr;
};

// The steps: search new, next and undo; the exit status.
int startSearch(const SearchArguments& search, CommandContext& context);
int takeNextStep(const SearchArguments& search, CommandContext& context);
int undoStep(const SearchArguments& search);
// search list, in the form the arguments ask for.
int listCandidates(const SearchArguments& search);

// Loads the session for `command`; when it cannot be used, says why and returns the exit status
// that goes with it (kExitNoInput for a file that cannot be opened, kExitDataError otherwise).
int loadSession(const char* command, const char* path, SearchSteps& steps);
