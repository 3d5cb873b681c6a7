/*
 * Declares the window that turns typed keywords and a chosen search into an address for its
 * embedded browser. Showing it loads the start page, Button1Click loads the results, and two other
 * buttons hand addresses to the desktop. Resizing and creation both go through one sizing rule.
 */
#pragma once

#include "classlib/TButton.h"
#include "classlib/TEdit.h"
#include "classlib/TForm.h"
#include "classlib/TGroupBox.h"
#include "classlib/TLabel.h"
#include "classlib/TPanel.h"
#include "classlib/TRadioGroup.h"
#include "browser/TWebBrowser.h"
#include "skin/TbsBusinessSkinForm.h"
#include "skin/TbsCompressedStoredSkin.h"
#include "skin/TbsSkinData.h"

namespace Ui {
class TForm1;
}

// The program's one window: search controls in a band at the top, the
// embedded browser below, a 10-pixel margin around both.
class TForm1 : public TForm
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // These point at widgets the form made; they are filled in by the constructor right after
    // setupUi().
    TPanel *Panel1 = nullptr;
    TPanel *Panel3 = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;
    TPanel *Panel4 = nullptr;
    TLabel *Label2 = nullptr;
    TEdit *Edit1 = nullptr;
    TRadioGroup *RadioGroup1 = nullptr;
    TWebBrowser *wb1 = nullptr;
    TButton *btn1 = nullptr;
    TbsBusinessSkinForm *bsBusinessSkinForm1 = nullptr;
    TbsSkinData *bsSkinData1 = nullptr;
    TbsCompressedStoredSkin *bsCompressedStoredSkin1 = nullptr;

public slots:
    void FormResize(QObject *Sender);
    void FormCreate(QObject *Sender);
    void Button2Click(QObject *Sender);
    void btn1Click(QObject *Sender);
    void Edit1Click(QObject *Sender);
    void Button1Click(QObject *Sender);
    void FormShow(QObject *Sender);
    // Key 13, Enter, does the same as Button1Click.
    void Edit1KeyDown(QObject *Sender, quint16 &Key, TShiftState Shift);

public:
    // The outer panel's smallest, within the margin the sizing rule keeps.
    QSize minimumClientSize() const override;

protected:
    // Ignores the event, so the window stays, while wb1 says it may not close.
    void closeEvent(QCloseEvent *event) override;

private:
    void applySizingRule();
    void focusKeywordBox();

    // Owned: made in the constructor, deleted in the destructor.
    Ui::TForm1 *m_ui = nullptr;
};

// Starts as null, and the constructor does not set it.
extern TForm1 *Form1;
