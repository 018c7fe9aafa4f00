#pragma once
// The texts of the current language, as the toolkit takes them.
#include <QString>

#include "lang/MessageTexts.h"

namespace zanfo {

inline QString Message(MessageId id) { return QString::fromStdString(MessageTexts[id]); }
inline QString Note(NoteId id) { return QString::fromStdString(NoteTexts[id]); }
inline QString Note(int id) { return Note(NoteId(id)); }

}  // namespace zanfo
