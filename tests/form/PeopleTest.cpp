/*
 * Checks two steps of managing recipients: reading a file of public keys, and making the user's
 * own key. ReadPeopleFile gives either the file's lines unchanged (comments and CRLF kept) with an
 * empty problem, or a problem text naming the path and no lines, so a bad line, an empty list, a
 * missing file or one others may write adds nothing. MakeOwnKey writes a new key file that
 * ReadKeyFile reads back, and gives the "Me <key>" line to add. It refuses a path that already
 * exists and leaves that file as it was.
 */
#include "form/People.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "format/age/Keys.h"
#include "jobs/KeyFile.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// Thirty-two equal bytes give one fixed identity per fill value, so the test always builds the
// same key text.
std::string KeyOf(std::uint8_t fill)
{
    std::uint8_t bytes[32];
    std::fill(std::begin(bytes), std::end(bytes), fill);
    return age::RecipientText(age::Identity::FromBytes(bytes).PublicKey());
}

}  // namespace

// A file of public keys gives its lines to the list only when all of them
// are people; otherwise it says why and gives none.
TEST(PeopleFile, ReadWholeOrNotAtAll)
{
    TempDir dir;
    const std::string rui = KeyOf(9);
    // A comment line and CRLF endings test that accepted lines come back exactly as written.
    WriteFile(dir / "team.txt", "# the team\r\nRui " + rui + "\r\n");
    // The first line is a good key, yet the second line's bad character makes the whole file
    // refused.
    WriteFile(dir / "typo.txt", "Rui " + rui + "\nBea age1qqqqqqqb\n");
    WriteFile(dir / "empty.txt", "# nobody yet\n");
    // Permissions that no other user may write, so any refusal below comes from the content and
    // not from the mode.
    for (const char* name : {"team.txt", "typo.txt", "empty.txt"}) ::chmod((dir / name).c_str(), 0644);

    const form::PeopleFile team = form::ReadPeopleFile(dir / "team.txt");
    EXPECT_EQ(team.problem, "");
    EXPECT_EQ(team.lines, "# the team\r\nRui " + rui + "\r\n");
    const struct {
        std::string path, problem;
    } refused[] = {
        {dir / "typo.txt", dir / "typo.txt" + ", line 2: a character outside the keys' alphabet. Nothing was added."},
        {dir / "empty.txt", dir / "empty.txt" + " holds no public key. Nothing was added."},
        {dir / "none.txt", "The public keys in " + dir / "none.txt" + " cannot be read: No such file or directory"},
    };
    for (const auto& r : refused) {
        const form::PeopleFile file = form::ReadPeopleFile(r.path);
        EXPECT_EQ(file.problem, r.problem);
        // On every refusal the list gets no lines, not even the good ones read before the bad one.
        EXPECT_EQ(file.lines, "");
    }
#ifndef _WIN32
    // A list another user may write could hold their key in place of a colleague's.
    ::chmod((dir / "team.txt").c_str(), 0666);
    // The same file that was accepted is refused once its mode lets others write it.
    const form::PeopleFile shared = form::ReadPeopleFile(dir / "team.txt");
    EXPECT_EQ(shared.problem, "The public keys in " + dir / "team.txt" +
                                  " cannot be read: Another user may write it: a key someone else put there would not be yours.");
    EXPECT_EQ(shared.lines, "");
#endif
}

// The user's own key: made once, never over a file that stands there.
TEST(PeopleFile, TheUsersOwnKeyIsNeverWrittenOverAFile)
{
    TempDir dir;
    const form::OwnKey key = form::MakeOwnKey(dir / "me.txt");
    ASSERT_EQ(key.line, "Me " + key.publicKey);
    EXPECT_EQ(key.publicKey.substr(0, 4), "age1");
    jobs::KeyFile keys;
    // The password callback offers none; the read must still report no problem, with exactly one
    // identity whose public key matches the line given.
    ASSERT_EQ(jobs::ReadKeyFile(dir / "me.txt", [](PasswordText&) { return false; }, keys).kind,
              jobs::KeyFileProblem::Kind::None);
    ASSERT_EQ(keys.identities.size(), 1u);
    EXPECT_EQ(age::RecipientText(keys.identities[0].PublicKey()), key.publicKey);
    // The new key file must not be readable by other users.
    EXPECT_FALSE(keys.othersMayRead);

    WriteFile(dir / "notes.txt", "mine");
    const form::OwnKey again = form::MakeOwnKey(dir / "notes.txt");
    EXPECT_EQ(again.line, "");
    EXPECT_EQ(again.message, dir / "notes.txt" + " exists: a key file is never written over.");
    // The refused call leaves the existing file's content untouched.
    EXPECT_EQ(ReadFile(dir / "notes.txt"), "mine");
}
