#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>

#include "notes/NotesData.h"

namespace vn {

// Bounds on the words file, which the offline recognizer reads at every start.
inline constexpr size_t kMaxRecognizerWords = 5000;
inline constexpr size_t kMaxRecognizerWordChars = 32;

// The offline recognizer's words file (its --words) for these notes: their distinct words, one
// a line, lower case, "+" before a word of a category name or a note's title (which it
// favours). Only words of the letters a to z with apostrophes inside them: a word with digits or
// other letters is left out, since the recognizer is English only. Favoured words come first,
// then the others by how often the notes use them.
std::string RecognizerWordsText(const NotesData& notes);

// Reads the notes file and replaces `wordsFile` with its words; empty, or what failed. Nothing
// is written when there is no notes file.
std::string WriteRecognizerWords(const std::filesystem::path& notesFile,
                                 const std::filesystem::path& wordsFile);

// WriteRecognizerWords on a thread of its own, which the returned object joins; a failure is
// logged.
std::jthread WriteRecognizerWordsInBackground(std::filesystem::path notesFile,
                                              std::filesystem::path wordsFile);

}  // namespace vn
