/*
 * Builds a modal prompt with a description, one radio button per topic, a text line and OK and
 * Cancel buttons. The buttons end the dialog through accept or reject, and the caller then reads
 * topic() and request(), which take their answers straight from the widgets, so the dialog must
 * still exist at that point.
 */
#include "platform/ui/guidedialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/messageservice.h"
#include "platform/ui/qtmessageservice.h"

using namespace Qt::Literals::StringLiterals;

namespace Gui {

GuideDialog::GuideDialog(const QString &title, const QString &description, const QStringList &topics,
    const QString &request, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"guideDialog"_s);
    setWindowTitle(title);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    m_description = new QLabel(description, this);
    m_description->setObjectName(u"descriptionLabel"_s);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);

    m_topics = new QButtonGroup(this);
    for (qsizetype i = 0; i < topics.size(); ++i) {
        auto *option = new QRadioButton(topics.at(i), this);
        option->setObjectName(u"topic%1RadioButton"_s.arg(i));
        // The explicit id makes checkedId() the topic's position in the list; ids that Qt assigns
        // itself are negative.
        m_topics->addButton(option, static_cast<int>(i));
        layout->addWidget(option);
        if (i == 0)
            option->setChecked(true);
    }

    m_request = new QLineEdit(request, this);
    m_request->setObjectName(u"requestEdit"_s);
    layout->addWidget(m_request);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(buttonCaption(Button::Ok), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(buttonCaption(Button::Cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cancelButton"_s);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setMinimumWidth(360);
    // The text line, not the first radio button, gets the keyboard, and with its text selected the
    // first key typed replaces the suggested request.
    m_request->setFocus();
    m_request->selectAll();
}

GuideDialog::~GuideDialog() = default;

int GuideDialog::topic() const
{
    // checkedId() is -1 when no button is checked, as with an empty topic list, and this turns it
    // into 0.
    return std::max(0, m_topics->checkedId());
}

QString GuideDialog::request() const
{
    return m_request->text();
}

} // namespace Gui
