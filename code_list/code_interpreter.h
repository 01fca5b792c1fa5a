// Runs the code table against the memory image.
#pragma once

#include <cstdint>

// Runs appState.codeTable, in table order, against appState.memoryImage.
void applyCodes();

// Whether a record of this type changes or tests memory; records of every other type do
// nothing when they run.
bool codeTypeActs(std::uint32_t type);
