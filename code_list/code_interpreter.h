// Runs the code table against the memory image.
#pragma once

#include <cstdint>
#include <span>

#include "common/app_state.h"

// Runs appState.codeTable, in table order, against appState.memoryImage.
void applyCodes();

// The records of appState.codeTable in use (never more than it has room for).
std::span<const CodeRecord> codeTableRecords();

// Whether a record of this type changes or tests memory; records of every other type do
// nothing when they run.
bool codeTypeActs(std::uint32_t type);
