#include "mainwindow/Unit1.h"

#include "ui_Unit1.h"

#include "desktop/DesktopShell.h"
#include "links/OutboundLinks.h"
#include "search/SearchAddresses.h"

#include <QCloseEvent>
#include <QShortcut>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent)
    : TForm(parent)
    , m_ui(new Ui::TForm1)
{
    m_ui->setupUi(this);
    Panel1 = m_ui->Panel1;
    Panel3 = m_ui->Panel3;
    GroupBox1 = m_ui->GroupBox1;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    Panel4 = m_ui->Panel4;
    Label2 = m_ui->Label2;
    Edit1 = m_ui->Edit1;
    RadioGroup1 = m_ui->RadioGroup1;
    wb1 = m_ui->wb1;
    connect(wb1, &TWebBrowser::focusTargetChanged, this, &TForm::reapplyTabOrder);
    btn1 = m_ui->btn1;
    bsBusinessSkinForm1 = m_ui->bsBusinessSkinForm1;
    bsSkinData1 = m_ui->bsSkinData1;
    bsCompressedStoredSkin1 = m_ui->bsCompressedStoredSkin1;

    // Rolled up, only the caption shows: the page is out of sight.
    connect(bsBusinessSkinForm1, &TbsBusinessSkinForm::rolledUpChanged, wb1,
            [this](bool rolledUp) { wb1->setPageVisible(!rolledUp); });

    // The keys that take a browser to its address box take this window to
    // its keyword box, from wherever the keyboard is.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::ALT | Qt::Key_D), QKeySequence(Qt::Key_F6)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &TForm1::focusKeywordBox);
    }
}

TForm1::~TForm1()
{
    delete m_ui;
}

void TForm1::applySizingRule()
{
    // Two separate settings, so the panel's children realign after each.
    Panel4->setHeight(ClientHeight() - 20);
    Panel4->setWidth(ClientWidth() - 20);
}

QSize TForm1::minimumClientSize() const
{
    // The panel's smallest is every search control whole, the band's height
    // and a few lines of the page below it; the margins come on top.
    if (!Panel4)
        return {0, 0};
    return Panel4->minimumSizeHint().expandedTo(QSize(0, 0)) + QSize(20, 20);
}

void TForm1::focusKeywordBox()
{
    // Selected, so that typing replaces the text; already in the box, the
    // keyboard gets no new focus event that would select it.
    Edit1->setFocus(Qt::ShortcutFocusReason);
    Edit1->selectAll();
}

void TForm1::FormResize(QObject *)
{
    applySizingRule();
}

void TForm1::FormCreate(QObject *)
{
    RadioGroup1->setItemIndex(0);
    applySizingRule();
}

void TForm1::Button2Click(QObject *)
{
    DesktopShell::open(QByteArray::fromStdString(links::homeAddress()));
}

void TForm1::btn1Click(QObject *)
{
    DesktopShell::open(QByteArray::fromStdString(links::donationAddress()));
}

void TForm1::Edit1Click(QObject *)
{
    if (search::isPlaceholder(Edit1->text().toStdString()))
        Edit1->setText(QString());
}

void TForm1::Button1Click(QObject *)
{
    const int index = RadioGroup1->ItemIndex();
    const QByteArray keywords = Edit1->text().toUtf8();
    const std::string address = search::resultsAddress({keywords.constData(), static_cast<std::size_t>(keywords.size())}, index);
    wb1->Navigate(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size())));
    wb1->setFocus(Qt::OtherFocusReason);
}

void TForm1::FormShow(QObject *)
{
    wb1->Navigate(QString::fromStdString(search::startAddress()));
}

void TForm1::Edit1KeyDown(QObject *Sender, quint16 &Key, TShiftState)
{
    if (Key == 13)
        Button1Click(Sender);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!wb1->mayClose()) {
        event->ignore();
        return;
    }
    TForm::closeEvent(event);
}
