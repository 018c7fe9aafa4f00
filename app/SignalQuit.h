#pragma once
#include <QObject>

class QSocketNotifier;

namespace zanfo {

// Ends the program politely on SIGINT, SIGTERM or SIGHUP: a run in progress
// ends as Cancel ends it (nothing written, the earlier output as it was), open
// dialogs close, and the event loops return with 128 + the signal's number.
// The handler only sets the cancel flag and writes the signal's number to a
// pipe; the rest happens in the event loop.
class SignalQuit final : public QObject {
    Q_OBJECT
public:
    explicit SignalQuit(QObject* parent = nullptr);
    ~SignalQuit() override;

private:
    void OnSignal();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zanfo
