#pragma once
#include <QString>
#include <array>

#include "codec/MessageId.h"

namespace zanfo {

// The message texts the operations show, indexed by MessageId. Set as a whole by
// ApplyLanguage; until then it holds the English texts, so no dialog comes up empty.
extern std::array<QString, MessageCount> MessageTexts;

// The notes of the current language, indexed by NoteId; set with MessageTexts.
extern std::array<QString, NoteCount> NoteTexts;

// Puts both tables back to what they hold at start, before any language is applied.
void ResetMessageTexts();

}  // namespace zanfo
