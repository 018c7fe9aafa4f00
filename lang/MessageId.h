#pragma once

namespace zanfo {

// The eight message texts of the Codify and Decodify operations, in table order.
enum MessageId : int {
    MsgSameFiles,
    MsgCodifyOpenFailed,
    MsgCodifyPrompt,
    MsgFileCodified,
    MsgDecodifyOpenFailed,
    MsgDecodifyPrompt,
    MsgPasswordIncorrect,
    MsgFileDecoded,
    MessageCount
};

// What the operations say besides the eight messages: the detail line of the
// success box, and the question before an earlier file is replaced for good.
// "%1" stands for the file's full path.
enum NoteId : int {
    NoteSavedAs,
    NoteInTrash,
    NoteOtherLinks,
    AskReplaceForGood,
    NoteCount
};

}  // namespace zanfo
