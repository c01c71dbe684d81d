#include "dialogs/OProgramuUnit.h"

#include "ui_OProgramuUnit.h"

#include <QKeyEvent>

namespace {

constexpr int TitlePixelSize = 19;
constexpr QChar EscapeCharacter(27);

}  // namespace

TOProgramu::TOProgramu(QWidget* owner) : TDialogForm(owner, poDesktopCenter), ui_(std::make_unique<Ui::OProgramu>())
{
    ui_->setupUi(this);

    // The form only sets bold; a size in pixels is beyond Qt Designer's fonts.
    QFont title = ui_->Label1->font();
    title.setPixelSize(TitlePixelSize);
    ui_->Label1->setFont(title);

    connect(ui_->OKBtn, &QPushButton::clicked, this, &TOProgramu::OKBtnClick);

    // Key preview: the form watches the keys of every one of its widgets.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TOProgramu::~TOProgramu() = default;

void TOProgramu::OKBtnClick()
{
    close();
}

void TOProgramu::FormKeyPress(QChar key)
{
    if (key == EscapeCharacter)
        close();
}

bool TOProgramu::eventFilter(QObject* watched, QEvent* event)
{
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (receiver != nullptr && event->type() == QEvent::KeyPress)
        PreviewKey(receiver, *static_cast<QKeyEvent*>(event));
    else if (event->type() == QEvent::KeyRelease)
        previewedKey_ = nullptr;
    return TDialogForm::eventFilter(watched, event);
}

void TOProgramu::PreviewKey(QWidget* receiver, const QKeyEvent& key)
{
    // A key its widget leaves alone goes on to the widget's parents; the form has
    // seen it already. The form itself is the last stop.
    const bool passedOn = &key == previewedKey_ && previewedFor_ && receiver->isAncestorOf(previewedFor_);
    previewedKey_ = receiver == this ? nullptr : &key;
    previewedFor_ = receiver;
    if (passedOn)
        return;
    for (const QChar typed : key.text())
        FormKeyPress(typed);
}
