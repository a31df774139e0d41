#pragma once

#include "app/maskededit.h"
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
class QWindow;
class QMouseEvent;

namespace ruduzav {

class Tdm;
class FtpClient;
class ReportListModel;
class ReportGrid;
class SignedReportCommand;
class SearchReader;
struct ReportRow;

/// Radio group with items in columns; the item index is what the commands read.
class RadioGroup;

/// The program's main window: the filter panel, the report list with its viewer, and the commands.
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
    QString lastResult() const { return m_lastResult; }

    /// Column widths and order, sort, splitter and window state, kept per user in the profile (never in
    /// ov.ini). start() restores them and closing the window saves them.
    void saveLayout() const;
    bool restoreLayout();

    /// How a search reads: the first part within firstMs (shown at once), then parts of chunkMs on the
    /// event loop. Rows read ahead on a thread of their own are taken every pollMs instead, at most
    /// aheadRows at a time (the list takes them in between two events), and at once while more wait; each
    /// part is sized so that taking it in lasts about partMs. maxRows limits every part (tests use it to see
    /// a search in progress).
    struct SearchPace
    {
        int firstMs = 60;
        int chunkMs = 25;
        int pollMs = 20;
        int aheadRows = 2000;
        int maxRows = -1;
        int partMs = 15;
    };
    void setSearchPace(SearchPace pace) { m_pace = pace; }
    /// Stops a search that is still reading: the list shows the previous result again (or nothing).
    void cancelSearch();
    /// The button that cancels a search in progress (shown only then).
    QPushButton* btnIptal = nullptr;

    /// "Teslim Al" on several rows shows its progress with a cancel from progressRows reports to mark on;
    /// each part of the work between two turns of the event loop takes about stepMs (tests use 0: one row).
    void setDeliveryPace(int progressRows, int stepMs)
    {
        m_deliveryProgressRows = progressRows;
        m_deliveryStepMs = stepMs;
    }
    /// How long "Teslim Al" waits for a search's last rows before it shows that wait with "İptal".
    void setFinishReadProgressDelay(int ms) { m_finishReadShowAfterMs = ms; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopPanel();
    void fitTopPanel();
    /// Wraps the top panel's groups onto further rows when the window is too narrow for one.
    void flowTopPanel(int width);
    void updateStatus();
    /// Takes the rows that have arrived.
    void readMoreRows();
    void endLoading();
    void buildKeyboard();
    /// Waits, with the window answering, for a search still reading ahead to end before a delivery writes;
    /// false when the clerk cancelled or the read failed.
    bool finishReadBeforeWriting();
    /// "Teslim Al" on several rows: asks first, marks the waiting ones, keeps received ones as they are.
    void deliverRows(const std::vector<int>& rows);
    /// Makes the next waiting row after the current one (in the list's order) current.
    void moveToNextWaiting();
    ReportGrid* grid() const;
    /// "E-Imzalı Raporu" on several rows: downloads every signed PDF, lists what was skipped, offers a merge.
    void fetchSignedReports(SignedReportCommand& command, const std::vector<int>& rows);
    /// Tells where a file was saved that no application opened, and offers to open its folder.
    void offerFolder(const QString& path);
    void setLastResult(const QString& text);
    /// Shows a modal window of the program (the print preview, the update dialog).
    void runModal(const std::function<void()>& show);
    void buildLowerArea();
    void buildMenu();
    /// Follows which window has the focus, so the focus coming back from a modal window is told apart.
    void noteFocusWindow(QWindow* window);
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    Tdm* m_dm = nullptr;
    QDate m_today;
    QString m_lastResult;
    SearchPace m_pace;
    /// The size of the next part of rows read ahead.
    int m_partRows = 2000;
    int m_deliveryProgressRows = 100;
    int m_deliveryStepMs = 25;
    int m_finishReadShowAfterMs = 300;
    std::unique_ptr<SearchReader> m_reader;
    QTimer* m_readTimer = nullptr;
    QShortcut* m_cancelKey = nullptr;
    /// The result shown before the search in progress, and its current row, for a cancel.
    ReportQuery::Result m_previous;
    bool m_busyCursor = false;
    /// Groups of the top panel that wrap together, and their designed places.
    QList<QList<QWidget*>> m_panelGroups;
    QHash<QWidget*, QRect> m_designedPlace;
    bool m_shown = false;
    /// Set while a modal window of the program runs: closing it does not run the activate step.
    int m_modalDepth = 0;
    /// Whether the window that last had the focus, other than this one, was a modal window of the program.
    bool m_lastWindowWasModal = false;
};

class RadioGroup : public QWidget
{
    Q_OBJECT

public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QList<QRadioButton*> m_items;
};

} // namespace ruduzav
