// Runs the code table against the memory image.
#pragma once

// Runs appState.codeTable, in table order, against appState.memoryImage.
void applyCodes();
