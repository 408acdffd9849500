#pragma once

#include "config/StatusView.h"
#include "config/StatusWords.h"

#include <QHash>
#include <QPair>
#include <QWidget>

#include <memory>

class PageContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace Ui
{
class UpdateTabUi;
class InfoTabUi;
}

// Base of the four device pages. A page owns its form (picture, header,
// overlay labels and the tab widget `mGroupBox` with the model's own tabs);
// this class appends the shared Update and Info tabs, wires them, fills
// them, and offers the helpers the model pages share: the settings lists
// bound to the configuration block and the application of status views.
//
// A model page:
//   ui->setupUi(this);
//   SetupCommonWidgets(QStringLiteral("Kite"));   // after its own widgets exist
//   connect(ui->mVideoOutputFormatComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputFormat);
//   void KitePage::KiteSelectOutputFormat(int index) { ApplySetting(QStringLiteral("_outputFormat"), index); }
// Slots named <model word>UpdatePushButtonChanged(), ...InfoSetPushButtonChanged(),
// ...InfoRecallPushButtonChanged() and ...GroupBoxChanged(int) that a page
// declares are connected in place of the common ones (they forward to them).
class DevicePage : public QWidget
{
    Q_OBJECT

public:
    // The page lives in `container` (one of the window's page containers).
    DevicePage(PageContext& context, QWidget* container);
    ~DevicePage() override;

    // The module type ID the page shows (0 for the unknown page); it also
    // decides which status registers the status tick reads.
    virtual int PageType() const = 0;
    // The full fill of the refresh cycle. Model pages start with FillCommon().
    virtual void FillPage(bool controlEnabled) = 0;
    // The status half: draws the registers read last.
    virtual void RenderStatus(const StatusRegisters& registers) = 0;

    // The shared widgets.
    QTabWidget* TabWidget() const { return mGroupBox; }
    QLabel* HeaderLabel() const { return mHeaderLabel; }
    QLineEdit* InstalledVersionEdit() const;
    QLineEdit* DesiredVersionEdit() const;
    QProgressBar* UpdateProgressBar() const;
    QLabel* UpdateMessageLabel() const;
    QPushButton* UpdateButton() const;
    QLineEdit* InfoNameEdit() const;
    QLineEdit* InfoTypeEdit() const;
    QLineEdit* InfoAssemblyEdit() const;
    QLineEdit* InfoSerialEdit() const;

    // Whether the module answers: the Info tab's Set buttons work only while
    // it does, and the status pictures show no live state while it does not.
    void SetModuleAnswering(bool answering);

public slots:
    // The common handlers behind the Update tab and the Info tab.
    void UpdatePushButtonChanged();
    // The user names the type of a module in safe boot without a recovery record.
    void RecoveryTypeChosen(int index);
    void InfoSetPushButtonChanged();
    void InfoRecallPushButtonChanged();
    void GroupBoxChanged(int index);

protected:
    // Finds the form's common widgets (mGroupBox, mImageSerialNumberLabel,
    // mImageMainLabel), appends the Update and Info tabs, applies the run
    // mode rule of the Info tab, selects the remembered tab and wires
    // everything. `modelWord` ("Kite", "Moth2", "Kite3d", "Unknown") names
    // the page's own slots.
    void SetupCommonWidgets(const QString& modelWord);

    // The start of every model page fill: Update tab, Info tab, header.
    void FillCommon();
    void FillUpdateTab();
    void FillRecoveryTypeChoice();
    void FillInfoTab();
    void UpdateDeviceHeader();

    // Fills the settings lists named by the model's configuration layout
    // (entries on first use, then the block's current value) without
    // emitting activated().
    void FillSettingLists();
    // The settings list pattern: the value the list's entry stands for is
    // stored in the configuration block and the whole word is written to the
    // module; then the page is refreshed. Nothing happens without a module.
    void ApplySetting(const QString& key, int index);

    // Names the status labels by their captions until their first views.
    void DescribeStatusLabels(const StatusWords::Captions& captions);

    // Applies the views to the labels named by their keys: text, picture,
    // visibility, style sheet and the words a screen reader says first, then
    // placement beside other texts.
    void ApplyLabelViews(const LabelViews& views);

    // Gives every text label of the page the room its text needs in the
    // fonts of this desktop (LabelGeometry::Fit): runs after the views were
    // applied, when the page is shown and when a label's text changed.
    void FitTextLabels();
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether the window's own background is dark (a dark desktop theme).
    bool DarkGround() const;
    // The form styles of the tabs' widgets for the ground (GroundStyle):
    // at set-up and whenever the palette changes.
    void AdaptToGround();

    PageContext& Context() { return mContext; }
    static void SetTextIfDifferent(QLineEdit* edit, const QString& text);
    static void SetTextIfDifferent(QLabel* label, const QString& text);

private:
    // Accessible names: each list, field and progress bar gets the caption on
    // its line as its buddy; Set and Recall buttons, the module picture and
    // the USB state get names in words.
    void NameControls();
    // Validators, lengths and tooltips of the Info tab's identity fields.
    void SetupIdentityInput();
    // The whole entry as the list's tooltip while its box cuts it.
    static void TipWhereCut(QComboBox* combo);
    void ConnectNamed(QObject* sender, const char* signal, const QString& slotName, const char* fallback);
    void WireEditMenu();

    PageContext& mContext;
    std::unique_ptr<Ui::UpdateTabUi> mUpdateUi;
    std::unique_ptr<Ui::InfoTabUi> mInfoUi;
    QTabWidget* mGroupBox = nullptr;
    QLabel* mHeaderLabel = nullptr;
    // Where the module picture's pixel (0, 0) lies on the page (it may lie
    // above the page where the box shows only part of the picture).
    QPoint mPictureOrigin;
    bool mHasPicture = false;
    // The width each settings list needs for its entries, measured once
    // for its entries and fonts.
    QHash<const QComboBox*, int> mListRooms;
    // The label each placed label follows, and the gap, by label name.
    QHash<QString, QPair<QString, int>> mPlacements;
};
