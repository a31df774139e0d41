#pragma once

#include "app/maskededit.h"
#include "app/radiogroup.h"
#include "app/searchfeed.h"
#include "db/reportquery.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QShortcut;
class QSplitter;
class QTimer;
class QTableView;
class QTextEdit;
class QWidget;
class QMouseEvent;

namespace ruduzav {

class Tdm;
class ActivateTrigger;
class DeliveryCommand;
class FtpClient;
class LayoutMemory;
class ReportListModel;
class ReportGrid;
class ReportPrintCommand;
class StatusLine;

/// The program's main window: the filter panel, the report list with its viewer. It wires its parts: each
/// command lives in a class of its own (the search's feed, "Teslim Al", "Raporu", "E-Imzalı Raporu", the
/// list's commands, the layout memory); the handlers here hand over to them.
class Tfrmmain : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tfrmmain(QWidget* parent = nullptr);
    ~Tfrmmain() override;

    /// Shows the window maximised, then runs the show step and the activate step once it is up.
    void start();

    // Life-cycle steps.
    void FormCreate();
    void FormShow();
    void FormActivate();

    // Commands.
    void btnaraClick();
    void RzBitBtn1Click();
    void btnraporClick();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void OnlineGncelle1Click();

    // The list and the viewer.
    void dsqrhastaDataChange();
    void cxGrid1DBTableView1DblClick();
    void rcraporMouseDown(QMouseEvent* event);
    void Kopyala1Click();

    /// Runs a command: an error ends it and is shown in the error box.
    void guard(const std::function<void()>& command);

    /// The workstation's date for the default range (tests fix it).
    void setTodayForTesting(QDate today) { m_today = today; }

    /// The data module is created after the window, so the create step cannot use the database.
    void setDataModule(Tdm* dm) { m_dm = dm; }
    Tdm* dm() const { return m_dm; }

    // Components, named as the window's designer names them.
    QWidget* RzPanel1 = nullptr;
    QLabel* RzLabel1 = nullptr;
    QLabel* RzLabel2 = nullptr;
    QLabel* RzLabel3 = nullptr;
    QLabel* RzLabel4 = nullptr;
    QLabel* RzLabel5 = nullptr;
    QLabel* RzLabel6 = nullptr;
    QLineEdit* editkurumno = nullptr;
    QLineEdit* editsifre = nullptr;
    QLineEdit* editprotokol = nullptr;
    QLineEdit* editsistemno = nullptr;
    QLineEdit* editadisoyadi = nullptr;
    MaskedEdit* editbas = nullptr;
    MaskedEdit* editbit = nullptr;
    RadioGroup* rdteslim = nullptr;
    QPushButton* btnara = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* btnrapor = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QSplitter* RzSplitter1 = nullptr;
    QWidget* RzPanel2 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QTableView* cxGrid1 = nullptr;
    QTextEdit* rcrapor = nullptr;
    QMenu* popsag = nullptr;
    QAction* Kopyala1 = nullptr;
    QAction* OnlineGncelle1 = nullptr;
    /// The FTP client of the signed-report download.
    FtpClient* IdFTP1 = nullptr;
    /// The shell launcher: opens a downloaded file with the desktop's default application (tests replace it).
    std::function<bool(const QString&)> RzLauncher1;
    /// The blocking wait before the launch (tests replace it).
    std::function<void(int)> waitBeforeLaunch;
    /// The search query: the fetched rows and the current row that the list, the viewer and the commands use.
    ReportQuery* qrhasta = nullptr;
    /// The list's table view over qrhasta (columns, row colours, filter row).
    ReportListModel* cxGrid1DBTableView1 = nullptr;

    /// The line under the list: rows shown and found, waiting and delivered, selected, the last result.
    QLabel* lblDurum = nullptr;
    /// Opens a folder in the desktop's file manager (tests replace it).
    std::function<bool(const QString&)> openFolder;

    /// The text of the status line's last part: what the last command did.
    QString lastResult() const;

    /// Column widths and order, sort, splitter and window state, kept per user in the profile (never in
    /// ov.ini). start() restores them and closing the window saves them.
    void saveLayout() const;
    bool restoreLayout();

    /// How a search reads (SearchFeed::Pace).
    using SearchPace = SearchFeed::Pace;
    void setSearchPace(SearchPace pace) { m_search->setPace(pace); }
    /// Stops a search that is still reading: the list shows the previous result again (or nothing).
    void cancelSearch();
    /// The button that cancels a search in progress (shown only then).
    QPushButton* btnIptal = nullptr;

    /// "Teslim Al" on several rows shows its progress with a cancel from progressRows reports to mark on;
    /// each part of the work between two turns of the event loop takes about stepMs (tests use 0: one row).
    void setDeliveryPace(int progressRows, int stepMs);
    /// How long "Teslim Al" waits for a search's last rows before it shows that wait with "İptal".
    void setFinishReadProgressDelay(int ms);
    /// How long the downloads of several signed reports may take before their progress window shows.
    void setSignedProgressDelay(int ms) { m_signedProgressDelayMs = ms; }

Q_SIGNALS:
    /// The start steps have run: the window is connected and filled (or shows why it is not).
    void started();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopPanel();
    void fitTopPanel();
    /// Wraps the top panel's groups onto further rows when the window is too narrow for one.
    void flowTopPanel(int width);
    void buildKeyboard();
    /// The search began or ended reading on the event loop: "İptal" and Escape follow it.
    void searchReadingChanged(bool reading);
    ReportGrid* grid() const;
    void setLastResult(const QString& text);
    /// Shows a modal window of the program (the print preview, the update dialog).
    void runModal(const std::function<void()>& show);
    void buildLowerArea();
    void buildMenu();
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    Tdm* m_dm = nullptr;
    QDate m_today;
    /// The status line and the commands; each is destroyed before the query and the list it works on.
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<SearchFeed> m_search;
    std::unique_ptr<DeliveryCommand> m_delivery;
    std::unique_ptr<ReportPrintCommand> m_print;
    std::unique_ptr<LayoutMemory> m_layout;
    int m_signedProgressDelayMs = 300;
    QShortcut* m_cancelKey = nullptr;
    /// Groups of the top panel that wrap together, and their designed places.
    QList<QList<QWidget*>> m_panelGroups;
    QHash<QWidget*, QRect> m_designedPlace;
    /// Runs the activate step when the window takes the focus back (not after a modal window of the program).
    ActivateTrigger* m_activate = nullptr;
};

} // namespace ruduzav
