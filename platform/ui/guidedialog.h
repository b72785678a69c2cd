#pragma once

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace Gui {

/// The assistant's search prompt: a description, topics to choose one of (none is allowed) and
/// the text to look for. The first topic is chosen at the start.
class GuideDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuideDialog)

public:
    GuideDialog(const QString &title, const QString &description, const QStringList &topics, const QString &request,
        QWidget *parent = nullptr);
    ~GuideDialog() override;

    /// Position of the chosen topic, 0 for the first (and when there are no topics).
    int topic() const;
    /// The typed text.
    QString request() const;

private:
    QLabel *m_description = nullptr;
    QButtonGroup *m_topics = nullptr;
    QLineEdit *m_request = nullptr;
};

} // namespace Gui
