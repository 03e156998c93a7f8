/*
 * Builds the plug-in list window as a three-column table of read-only cells and fills it from
 * LoadPluginList each time ShowPluginList runs. Each row's link travels hidden in its first cell
 * under kLinkRole. This lets the install button find the link from whichever cell of a row is
 * selected. Button 1 installs through InstallPlugin; button 2 rejects the dialog.
 */
#include "ui/forms/addons_util_form.h"

#include <QHeaderView>

#include "ui/fonts.h"
#include "ui_addons_util_form.h"

namespace kalvira {

namespace {

// The link sits under a user role, apart from the display text, so it never appears in the table.
constexpr int kLinkRole = Qt::UserRole;
// One width per column, in order; the constructor's loop runs over exactly these three.
constexpr int kColumnWidths[] = {250, 60, 60};

QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Without ItemIsEditable the cells can be selected but not edited.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TfrmAddonsUtil::TfrmAddonsUtil(TMyQuery& dnvjhe, IShell& shell, const TSettingsFiles& settings,
                               ErrorReporter report, QWidget* parent)
    : ui::TSkinnedDialog(parent),
      form_(std::make_unique<Ui::TfrmAddonsUtil>()),
      dnvjhe_(dnvjhe),
      shell_(shell),
      settings_(settings),
      report_(std::move(report)) {
  setObjectName("frmAddonsUtil");
  form_->setupUi(ClientArea());
  // The list in the window's own face; the buttons keep the program's, which their 75
  // pixels were measured in.
  form_->lvPlugins->setFont(ui::TahomaFont());
  SetClientSize(515, 205);
  SetCaption(ClientArea()->windowTitle());
  SetCaptionButtons(ui::kNoCaptionButtons);
  QHeaderView* header = form_->lvPlugins->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Fixed);
  for (int column = 0; column < 3; ++column)
    form_->lvPlugins->setColumnWidth(column, kColumnWidths[column]);
  form_->lvPlugins->verticalHeader()->setDefaultSectionSize(18);
  connect(form_->spSkinButton1, &QPushButton::clicked, this, [this] { spSkinButton1Click(); });
  connect(form_->spSkinButton2, &QPushButton::clicked, this, [this] { reject(); });
}

TfrmAddonsUtil::~TfrmAddonsUtil() = default;

void TfrmAddonsUtil::ShowPluginList() {
  // Emptied before the read, so after a failed read no rows from an earlier opening remain.
  SetItems({});
  try {
    SetItems(LoadPluginList(dnvjhe_));
  } catch (...) {
    // With no reporter set, the error is dropped and the window still stays closed.
    if (report_) report_(std::current_exception());
    return;
  }
  exec();
}

void TfrmAddonsUtil::SetItems(const std::vector<PluginItem>& items) {
  QTableWidget& list = *form_->lvPlugins;
  list.clearSelection();
  // Dropping to zero rows first deletes every old item, so no cell from the previous list survives
  // in the rows kept.
  list.setRowCount(0);
  list.setRowCount(static_cast<int>(items.size()));
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    const PluginItem& item = items[static_cast<std::size_t>(row)];
    QTableWidgetItem* caption = Cell(item.name);
    caption->setData(kLinkRole, QString::fromStdString(item.link));
    list.setItem(row, 0, caption);
    list.setItem(row, 1, Cell(item.size));
    list.setItem(row, 2, Cell(item.version));
  }
  // No current item, so no row looks chosen until the user picks one.
  list.setCurrentItem(nullptr);
}

void TfrmAddonsUtil::spSkinButton1Click() {
  const QList<QTableWidgetItem*> selected = form_->lvPlugins->selectedItems();
  if (selected.isEmpty()) return;
  // Any column may be the selected cell; its row leads back to column 0, which holds the link.
  // Selecting the version cell of row 2 reads item(2, 0).
  const QTableWidgetItem* caption = form_->lvPlugins->item(selected.front()->row(), 0);
  InstallPlugin(caption->data(kLinkRole).toString().toStdString(), shell_, settings_);
}

}  // namespace kalvira
