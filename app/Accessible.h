#pragma once
class QPushButton;
class QWidget;

namespace zanfo {

// What a screen reader is told of the main window beyond what Qt tells: the
// window is a frame with its title (a plain QWidget would be a "filler"),
// and the language buttons are one choice of three: radio buttons, the
// language in effect checked, whose action switches the language as a click does.
void MakeMainFrame(QWidget* window);
void MakeChoiceButton(QPushButton* button);

}  // namespace zanfo
