#include "OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QListView>
#include <QTreeView>
#include <algorithm>

namespace zanfo {
namespace {

// The file list's dates in the window's language (Qt writes them in the
// system's, whatever the language chosen).
class LocalDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Nothing cut short in any language: the places on the left as wide as their
// longest name, the size, type and date columns as wide as what they hold,
// and room enough for them.
void ShowWhole(QFileDialog& box)
{
    box.resize(std::max(box.width(), 780), std::max(box.height(), 460));
    if (auto* places = box.findChild<QListView*>(QStringLiteral("sidebar"))) {
        int widest = 0;
        for (int row = 0; row < places->model()->rowCount(); ++row)
            widest = std::max(widest, places->fontMetrics().horizontalAdvance(
                                          places->model()->index(row, 0).data().toString()));
        places->setMinimumWidth(widest + places->iconSize().width() + 32);
    }
    if (auto* details = box.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

std::optional<QString> RunFileDialog(QWidget* parent, const OpenDialog& dialog)
{
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    QFileDialog box(parent, q(dialog.Title), q(dialog.InitialDir));
    box.setObjectName(QStringLiteral("OpenDialog"));
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::AnyFile);  // a typed name of a missing file is taken too
    box.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt's own picker, in the window's language: a desktop's (GTK's, through
    // a platform theme or a portal) speaks the session's, whatever the user
    // chose here, and would show a second language beside Zanfo's.
    box.setOption(QFileDialog::DontUseNativeDialog);

    // "description|pattern", patterns parted by ";" as on Windows, by spaces
    // here. On Windows "*.*" matches every file; here a name need not have a
    // dot, so it becomes "*".
    const QString description = q(dialog.Filter).section(QLatin1Char('|'), 0, 0);
    QString pattern = q(dialog.Filter).section(QLatin1Char('|'), 1, 1).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    box.setNameFilter(description + QStringLiteral(" (") + pattern + QLatin1Char(')'));

    const QString suffix = q(dialog.DefaultExt).section(QLatin1Char('.'), 1);
    if (!suffix.isEmpty() && suffix != QLatin1String("*")) box.setDefaultSuffix(suffix);
    if (!dialog.FileName.empty()) box.selectFile(q(dialog.FileName));
    box.setProxyModel(new LocalDates(&box));
    ShowWhole(box);

    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(box.selectedFiles().first());
}

}  // namespace zanfo
