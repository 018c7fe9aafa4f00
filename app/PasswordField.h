#pragma once

class QLineEdit;

namespace zanfo {

// Makes `edit` a password field to assistive technology while it keeps
// showing what is typed: a screen reader meets a password text whose text is
// as many bullets as it holds characters, and every change of its text goes
// out with bullets in place of the characters. No character of the password
// leaves the process through the accessibility bus.
void MakePasswordField(QLineEdit* edit);

}  // namespace zanfo
