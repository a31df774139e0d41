#pragma once

#include "db/reportquery.h"
#include "db/statement.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ruduzav {

class Connection;

/// The search's input, read from the main window as typed (no trimming).
struct SearchCriteria
{
    QString userName;    ///< editkurumno, parameter hsno
    QString password;    ///< editsifre, parameter wsif
    QString protocolNo;  ///< editprotokol, parameter Hpro
    QString patientName; ///< editadisoyadi, parameter adi
    QString systemNo;    ///< editsistemno, parameter kd
    QString rangeStart;  ///< editbas with separators and blanks, parameter tar1
    QString rangeEnd;    ///< editbit, parameter tar2
    /// rdteslim's item index: 0 "Edildi", 1 "Bekliyor", anything else "Tümü".
    int delivery = 2;
};

/// Positions of the lines the search rewrites.
enum SearchSlot : int {
    kProtocolLine = 20,
    kPatientNameLine = 21,
    kSystemNoLine = 22,
    kTimeRangeLine = 23,
    kDeliveryLine = 24,
    kOrderLine = 33,
};

/// The 34 lines of the search statement at rest.
QStringList searchStatementLines();

/// Rewrites the five slot lines of statement for the criteria and returns the values to bind (as text, by
/// parameter name). User text only ever goes into the bindings.
Bindings writeSearchSlots(Statement& statement, const SearchCriteria& criteria);

/// The order of the search statement's last line, "order by DS.ADI,DS.SOYADI", as the embedded engine
/// orders texts: null first, then by character code (the byte order of their UTF-8).
bool searchRowLess(const ReportRow& a, const ReportRow& b);
/// A key of the same order: the name's and the surname's first characters.
ReportQuery::OrderKey searchRowKey(const ReportRow& row);
/// The two together, for rows read unordered.
ReportQuery::RowOrder searchRowOrder();

/// Throws Error "Kullanıcı Adını Giriniz!" or "Şifreyi Giriniz!" when a credential has no characters.
void checkCredentials(const SearchCriteria& criteria);

/// A search that is read a part at a time, so the window stays responsive while many rows arrive.
/// Constructing it checks the credentials, rewrites the query's slot lines and starts the statement; read()
/// then hands over the rows as they come. Not copyable; the connection must outlive it.
class SearchReader
{
public:
    SearchReader(Connection& connection, ReportQuery& query, const SearchCriteria& criteria);
    ~SearchReader();
    SearchReader(const SearchReader&) = delete;
    SearchReader& operator=(const SearchReader&) = delete;

    /// Appends rows to out until every row is read (returns true), budgetMs milliseconds have passed or
    /// maxRows rows were added (returns false). Throws the database's error text as LayerError.
    bool read(std::vector<ReportRow>& out, int budgetMs, int maxRows = -1);

    /// The order the rows must be put in, or nullptr when they come in the result's order. The embedded
    /// engine would have to read and sort every row, report texts and all, before handing over the first;
    /// so it is asked for the rows as they lie and they are ordered here as they arrive.
    ReportQuery::RowOrder rowOrder() const;
    /// Whether the rows are read ahead on a thread of their own (the embedded engine read directly): read()
    /// then only hands over what has arrived, so a budget of 0 takes the rows without waiting.
    bool readsAhead() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

/// The search: checks the credentials (nothing else happens when one is missing), closes the query,
/// rewrites its slot lines, runs it on the connection and opens it with every row; the first row is current.
/// Throws the database's error text as LayerError; the query then stays closed.
void runSearch(Connection& connection, ReportQuery& query, const SearchCriteria& criteria);

} // namespace ruduzav
