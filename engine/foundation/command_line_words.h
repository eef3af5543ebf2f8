// The words of a command line: separated by blanks and tabs, a word in double quotes or
// apostrophes extends to the same quote again (the quotes are not part of it), any other word to
// the next blank. A control character outside a word ends the line.
#pragma once

// Copies word n (from 0) into buffer (at most size - 1 bytes and a NUL) and answers n. When there
// is no word n, the buffer gets an empty text and the answer is the number of words; so with no
// buffer and n = -1 the answer is the number of words. A null text answers 0.
int GetCommandLineWord(char* buffer, int size, const char* text, int n);

// The number of words; 0 for a null text.
int CountCommandLineWords(const char* text);
