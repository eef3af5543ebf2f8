// Plain heap texts that an object owns through a pointer slot.
#pragma once

// Frees the text in *slot and nulls the slot, then puts a heap copy of text there. A null text
// leaves the slot null. Answers 1, or 0 when memory runs out (the slot is then null).
int ReplaceHeapString(char** slot, const char* text);
