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

// What the window says besides the eight messages: the detail line of the
// success box, the question before an earlier file is replaced for good, and
// the answer to a drop of several files. "%1" stands for the file's full path.
enum NoteId : int {
    NoteSavedAs,
    NoteInTrash,
    NoteOtherLinks,
    NoteOwnerNotKept,
    AskReplaceForGood,
    AskEmptyPassword,
    NoteOneFileAtATime,
    // A run that must not write after all: the output name was taken, or the
    // file there changed, after the check; the input changed while read.
    NoteNameTaken,
    NoteNotTheFileChecked,
    NoteInputChanged,
    // The strength of a password in the password box of Codify: five verdicts,
    // the one for the empty password, and the time to guess it ("%1": a time).
    VerdictVeryWeak,
    VerdictWeak,
    VerdictFair,
    VerdictStrong,
    VerdictVeryStrong,
    VerdictEmpty,
    TimeToGuess,
    TimeInstant,
    TimeSecond,
    TimeSeconds,
    TimeMinute,
    TimeMinutes,
    TimeHour,
    TimeHours,
    TimeDay,
    TimeDays,
    TimeYear,
    TimeYears,
    TimeCenturies,
    // Under the password box, when a character was refused ("%1": it).
    NoteCannotHold,
    // What a long run shows while it goes ("%1": the file's name).
    NoteCodifying,
    NoteDecodifying,
    // The modern format: its key derivation under way ("%1": the file's
    // name), a file of it that fails its checks, and the two choices of
    // Codify's password box.
    NoteDeriving,
    NoteDamaged,
    FormatModern,
    FormatClassic,
    // A run over many files (a file manager's "Protect with Zanfo"): what it
    // will do ("%1": how many files, said by the next four), the files that
    // stand there already, the second password line, and what came of it.
    BatchProtect,
    BatchRestore,
    BatchOneFile,
    BatchFiles,
    BatchInOneFolder,
    BatchInFolders,
    BatchMore,
    BatchConfirm,
    BatchMismatch,
    BatchExisting,
    BatchReplace,
    BatchSkip,
    BatchNothing,
    BatchProtected,
    BatchRestored,
    BatchSkipped,
    BatchCancelled,
    BatchNumber,
    BatchNumberLeft,
    GuessWhyModern,
    GuessWhyClassic,
    SuggestPassphrase,
    SuggestedKeepIt,
    BatchTryAnother,
    BatchKeysTime,
    BatchShowAll,
    // Why a file of such a run came to nothing ("%1": the system's words).
    WhyNotAFile,
    WhyNotProtected,
    WhyFolderUnreadable,
    WhySameFile,
    WhySharedOutput,
    WhyCannotRead,
    WhyCannotWrite,
    WhyInUse,
    WhyWrongPassword,
    WhyDamaged,
    WhyNotCarried,
    // Protect's offer to move each original to the Trash once its copy is
    // checked, what the summary says of the originals, and why one stayed.
    TrashOriginals,
    BatchOriginalsStay,
    BatchOriginalsTrashed,
    WhyKeptCopyDiffers,
    WhyKeptChanged,
    WhyKeptNoTrash,
    WhyKeptUnread,
    // A file for people's keys where a password was typed: which it takes.
    NoteForKeys,
    WhyForKeys,
    // Decodify in the window of a file for people's keys: the key file asked
    // for, why one cannot be used, and which key opened the file.
    NoteChooseKeyFile,
    NoteKeyFilePassphrase,
    NoteKeyFileUnusable,
    NoteKeyFileNotRegular,
    NoteKeyFileOthersWrite,
    NoteKeyFileTooLarge,
    NoteKeyFileChanged,
    NoteKeyFileWrongPassphrase,
    NoteNotAKeyFile,
    NoteNoKeyOpens,
    NoteOpenedWithKey,
    NoteKeyFileOthersRead,
    // A file manager's Open of a file for people's keys none of the user's keys opens.
    WhyNoKeyOpens,
    // Codify for people's keys in the window: the list of people, each line
    // checked as typed, why a line is no public key, and the user's own key made.
    PeoplesKeysButton,
    PeoplePrompt,
    PeopleReadFile,
    PeopleMakeKey,
    PeopleCount,
    PeopleNone,
    PeopleBadLine,
    PeopleNoKey,
    PeopleSecretKey,
    KeyWhyCharacter,
    KeyWhyMixedCase,
    KeyWhyNoChecksum,
    KeyWhyAlphabet,
    KeyWhyChecksum,
    KeyWhyNotWhole,
    KeyWhyLength,
    KeyWhySmallOrder,
    PeopleChooseFile,
    PeopleFileUnreadable,
    PeopleFileBadLine,
    PeopleFileNone,
    ProtectedFor,
    NewKeyChoose,
    NewKeyMade,
    NewKeyExists,
    NewKeyFailed,
    PeopleMe,
    // A hardware key's plugin, run from the window: what it says, and why it failed.
    PluginFailed,
    PluginSaid,
    PluginFrom,
    PluginWhyNotFound,
    PluginWhyNotStarted,
    PluginWhyStopped,
    PluginWhyTooMuch,
    PluginWhyNoAnswer,
    PluginWhyUnreadable,
    PluginWhyProtocol,
    PluginWhyCannotProtect,
    PluginWhyNothing,
    PluginWhyCannotOpen,
    WhyPluginFailed,
    // What a run that wrote nothing says of it.
    NoteCancelled,
    NoteCancelledEarlierKept,
    NoteEarlierKept,
    NoteNothingWritten,
    // What the system's common errors mean, in words a user knows (ErrorNote).
    ErrNoSuchFile,
    ErrNoPermission,
    ErrDiskFull,
    ErrReadOnly,
    ErrExists,
    ErrIsFolder,
    ErrNotFolder,
    ErrNameTooLong,
    ErrDisk,
    ErrTooLarge,
    ErrNoMemory,
    ErrBusy,
    ErrTooManyOpen,
    NoteCount
};

}  // namespace zanfo
