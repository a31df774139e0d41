#pragma once

#include "report/engine/templatemodel.h"
#include "report/script/host.h"
#include "report/script/interpreter.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace ruduzav::report {

/// The report side of a template's script: the report's objects, bands, datasets and variables as the
/// script sees them, and the events run at the designer's moments. One per report; the script's globals
/// live across the passes. What a band's events change applies to that printed instance only.
class ScriptHost : public script::ObjectHost
{
public:
    /// What a report run tells the script.
    struct Run
    {
        script::NameResolver* names = nullptr;
        std::function<void(const QString&)> warn;
        std::function<bool(const QString& alias, const QString& field, QVariant* value)> field;
        std::function<bool(const QString& alias)> hasDataset;
        /// Engine.CurY: px below the top of the printable area; the setter moves the print position.
        std::function<double()> curY;
        std::function<void(double)> setCurY;
        /// Px left on the page above the footer, and the printable height.
        std::function<double()> freeSpace;
        std::function<double()> pageHeight;
        /// Engine.ShowBand, Engine.NewPage and Engine.NewColumn, as a manual build or an event calls them;
        /// they throw script::Failure when the engine cannot do it there.
        std::function<void(const Band&)> showBand;
        std::function<void()> newPage;
        std::function<void()> newColumn;
        /// Dataset navigation: First, Next, Prior, Last (*value unused) and Eof, Bof, RecordCount, RecNo.
        std::function<bool(const QString& alias, const QString& what, QVariant* value)> dataset;
    };

    /// Null when the template has neither a script nor events to run.
    static std::unique_ptr<ScriptHost> create(const Template& design);
    /// The budget every script run gets (the fuzz target lowers it); not thread-safe, set it before printing.
    static void setLimits(const script::Interpreter::Limits& limits);
    explicit ScriptHost(const Template& design);
    ~ScriptHost() override;

    /// Starts a pass over live, a fresh copy of the design that the scripts may change. The main block
    /// and OnStartReport run at the first pass after creation or restart().
    void beginPass(Template& live, const Run& run, bool finalPass);
    /// Runs OnStopReport.
    void endPass();
    /// The next pass starts the script afresh (globals, variables, main block).
    void restart();

    /// Runs a band's and its objects' events around one printed instance of it: OnBeforePrint (and
    /// OnAfterData with the text computed) on entry, OnAfterPrint on exit, then the band is put back as it
    /// was. A null host or a band without events costs nothing.
    class Scope
    {
    public:
        /// band may be null.
        Scope(ScriptHost* host, const Band* band);
        /// The objects placed on the page itself, around one output page.
        Scope(ScriptHost* host, const TemplatePage& page);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ScriptHost* m_host = nullptr;
        Band* m_band = nullptr;
        std::vector<View>* m_views = nullptr;
        Band m_savedBand;
        std::vector<View> m_savedViews;
        int m_owner = -1;
    };

    /// Page OnBeforePrint, once per printed template page.
    void pageStarts(const TemplatePage& page);
    /// True when the page builds its bands itself (OnManualBuild) and the procedure is there to run.
    bool buildsManually(const TemplatePage& page) const;
    /// Runs the page's OnManualBuild; the procedure shows the bands through Engine.ShowBand.
    void manualBuild(const TemplatePage& page);
    /// Runs a band's OnAfterCalcHeight with the height the layout computed (px); the procedure may change
    /// the height or hide the band. False when the band is not to print.
    bool afterCalcHeight(const Band& band, double* heightPx);

    /// Variables the script set with Set(); looked up before the template's own.
    bool variable(const QString& name, QVariant* value) const;
    bool global(const QString& name, QVariant* value) const;
    /// A script function called from a memo expression.
    bool call(const QString& function, const std::vector<QVariant>& arguments, QVariant* value);

    int findObject(const QString& name) override;
    bool getMember(const script::ObjectRef& object, const QString& member, const std::vector<QVariant>& index,
                   QVariant* value) override;
    bool setMember(const script::ObjectRef& object, const QString& member, const std::vector<QVariant>& index,
                   const QVariant& value) override;
    bool callMethod(const script::ObjectRef& object, const QString& method, const std::vector<QVariant>& arguments,
                    QVariant* result) override;
    bool callFunction(const QString& name, const std::vector<QVariant>& arguments, QVariant* result) override;

private:
    struct Object
    {
        enum class Kind { View, Band, Page, Engine, Report, Dataset };
        Kind kind = Kind::View;
        QString name;
        View* view = nullptr;
        Band* band = nullptr;
        TemplatePage* page = nullptr;
        /// A band or page whose own objects or itself have events.
        bool hasEvents = false;
    };

    void start();
    bool engineMethod(const QString& k, const std::vector<QVariant>& arguments);
    void runEvent(const ScriptEvents& events, const char* event, int sender);
    void viewEvents(std::vector<View>& views, int firstId, bool before);
    QString printedText(const View& view);
    bool viewMember(View& view, const QString& key, const std::vector<QVariant>& index, QVariant* get,
                    const QVariant* set, int id);
    bool bandMember(Band& band, const QString& key, QVariant* get, const QVariant* set, int id);
    void warn(const QString& text) const;
    void storeVariable(const QString& name, const QVariant& value);
    static qint64 variableBytes(const QString& name, const QVariant& value);
    qint64 lineCount(const View& view);

    struct LineCount
    {
        const QChar* data = nullptr;
        qsizetype size = 0;
        qint64 lines = 0;
    };

    const Template& m_design;
    std::shared_ptr<script::Program> m_program;
    script::Interpreter m_interpreter;
    Run m_run;
    Template* m_live = nullptr;
    bool m_finalPass = true;
    bool m_started = false;
    std::vector<Object> m_objects;
    QHash<QString, int> m_byName;
    QHash<const void*, int> m_byAddress;
    QHash<QString, QVariant> m_variables;
    /// Procedures stopped by the step budget or the call depth: not run again in this report.
    QSet<QString> m_stopped;
    QHash<const View*, LineCount> m_lineCounts;
    int m_engineId = -1;
    int m_reportId = -1;
};

} // namespace ruduzav::report
