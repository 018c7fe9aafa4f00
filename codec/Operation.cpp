#include "Operation.h"

#include "FileIo.h"
#include "IoError.h"
#include "ProtectedFile.h"
#include "SafeOutput.h"
#include "Windows1252.h"
#include "base/Quote.h"
#include "crypto/Wipe.h"

namespace zanfo {
namespace {

// What tells the two operations apart.
struct Kind {
    MessageId openFailed;
    MessageId prompt;
    MessageId success;
    SafeOutput::Access access;
};

const Kind& KindOf(OperationKind kind)
{
    static const Kind codify{MsgCodifyOpenFailed, MsgCodifyPrompt, MsgFileCodified,
                             SafeOutput::Access::Default};
    // A restored plain file is readable by its owner only.
    static const Kind decodify{MsgDecodifyOpenFailed, MsgDecodifyPrompt, MsgFileDecoded,
                               SafeOutput::Access::OwnerOnly};
    return kind == OperationKind::Codify ? codify : decodify;
}

std::string WithPath(const std::string& text, const std::string& path)
{
    const auto at = text.find("%1");
    return at == std::string::npos ? text : text.substr(0, at) + path + text.substr(at + 2);
}

// The success box's detail: where the file went, and what became of the one
// that stood there.
std::string Detail(OperationHost& host, const SafeOutput& output, const SafeOutput::Outcome& outcome)
{
    std::string detail = WithPath(host.Text(NoteSavedAs), QuotedName(output.FullPath()));
    for (const auto& [happened, note] : {std::pair{outcome.movedAside, NoteInTrash}, {outcome.otherLinks, NoteOtherLinks}})
        if (happened) detail.append(1, '\n').append(host.Text(note));
    return detail;
}

// Tells the host that the codec runs, and that it has ended, however it ends.
class RunScope {
public:
    RunScope(OperationHost& host, const std::string& inFile, std::uint64_t total) : host_(host)
    {
        host_.RunStarted(inFile, total);
    }
    ~RunScope() { host_.RunEnded(); }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    OperationHost& host_;
};

// The error for a run that must not write after all, in the host's language.
IoError Told(OperationHost& host, const IoError& error, const std::string& in, const std::string& out)
{
    switch (error.Reason()) {
    case IoError::Why::NameTaken: return {error.Code(), WithPath(host.Text(NoteNameTaken), QuotedName(out)), error.Reason()};
    case IoError::Why::NotTheFileChecked:
        return {error.Code(), WithPath(host.Text(NoteNotTheFileChecked), QuotedName(out)), error.Reason()};
    case IoError::Why::InputChanged:
        return {error.Code(), WithPath(host.Text(NoteInputChanged), QuotedName(in)), error.Reason()};
    default: return error;
    }
}

}  // namespace

void RunOperation(OperationKind operation, OperationHost& host)
{
    const Kind& kind = KindOf(operation);
    const std::string in = host.InFileName();
    if (in.empty()) return;
    const std::string out = host.OutFileName();
    if (out.empty()) return;

    // Two names for one file count as equal names: writing the output must never
    // destroy the input.
    if (in == out || SameFile(in, out)) {
        host.ShowInformation(host.Text(MsgSameFiles));
        host.FocusOutFileBox();
        return;
    }

    // Anything but a regular file (a pipe, a device) could block the window.
    int error = 0;
    UniqueFd input = OpenInput(in, error, InputKind::RegularOnly);
    if (!input.Valid()) {
        host.ShowInformation(host.Text(kind.openFailed));
        return;
    }
    SafeOutput output;
    if (output.Open(out, kind.access) != 0) {
        input.Close();
        host.ShowInformation(host.Text(kind.openFailed));
        return;
    }

    // Cancel ends the run: the new file goes, the old output stays.
    std::optional<std::string> typed = host.AskPassword(host.Text(kind.prompt), operation == OperationKind::Codify);
    if (!typed) return;
    PasswordBytes password;
    const bool usable = Utf8ToWindows1252(*typed, password);
    SecureZero(typed->data(), typed->size());
    if (!usable) throw Error("The password holds a character that Zanfo passwords cannot carry");

    DecodeResult result = DecodeResult::Accepted;
    SafeOutput::Outcome outcome;
    try {
        const InputState before = StateOf(input.Get());
        FileSource source(input.Get());
        RunOptions options;
        options.threads = host.Threads();
        // A host with no cipher to spare decrypts on one thread.
        if (host.NewCipher()) options.makeCipher = [&host] { return host.NewCipher(); };
        options.progress = [&host](std::uint64_t done) { host.Progress(done); };
        {
            const RunScope scope(host, in, before.size);
            if (operation == OperationKind::Codify)
                EncodeFile(host.Cipher(), password.View(), source, output.Sink(), options);
            else
                result = DecodeFile(host.Cipher(), password.View(), source, output.Sink(), options);
        }
        if (result == DecodeResult::Refused) {
            host.ShowMessage(host.Text(MsgPasswordIncorrect));  // both files still open
            input.Close();
            output.Discard();
            host.ClearFileBoxes();
            return;
        }
        // What was read must be the whole of the file as it was when the run began.
        if (ChangedSince(before, input.Get(), source.Consumed())) throw IoError::InputChanged();
        ReplaceRule rule;
        rule.toTrash = host.TrashReplaced();
        rule.forGood = [&host](const std::string& path) { return host.ReplaceForGood(path); };
        outcome = output.Commit(rule);
    } catch (const Cancelled&) {
        return;  // stopped by the user: nothing written, no message
    } catch (const IoError& e) {
        throw Told(host, e, in, out);
    }
    if (!outcome.committed) return;  // the user kept the earlier file: as Cancel
    input.Close();  // read to the end; a failing close loses nothing
    host.ShowMessage(host.Text(kind.success), Detail(host, output, outcome));
    host.ClearFileBoxes();
}

}  // namespace zanfo
