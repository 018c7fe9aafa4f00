#pragma once
#include <array>
#include <string>

#include "jobs/MessageId.h"

namespace zanfo {

// The message texts the operations show (UTF-8), indexed by MessageId. Set as a whole by
// ApplyLanguage; until then it holds the English texts, so no dialog comes up empty.
extern std::array<std::string, MessageCount> MessageTexts;

// The notes of the current language, indexed by NoteId; set with MessageTexts.
extern std::array<std::string, NoteCount> NoteTexts;

// What errno value `error` means, in the current language where Zanfo has
// words for it, in the system's otherwise (in English, the system's own
// words but for a file in use on Windows).
std::string SystemErrorText(int error);

// Puts both tables back to what they hold at start, before any language is applied.
void ResetMessageTexts();

}  // namespace zanfo
