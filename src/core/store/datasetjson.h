#pragma once
// Copies between JSON records and dataset rows.
//
// Every value JSON brings is bound or assigned as data; nothing from a record
// ever becomes SQL text. Failures on one field leave that field as it was and
// the copy goes on: a true result means the arguments were usable, not that
// every pair was stored.
#include "core/base/json.h"
#include "core/store/columnpolicy.h"
#include "core/store/dataset.h"

namespace zk {

class Query;
class MemTable;
class Statement;

// The rows of a dataset as an array of objects (member names are the
// lower-case field names, in field order): INTEGER fields as JSON integers,
// other numeric fields as JSON numbers (NULL gives 0), every other field as
// its text ("" for NULL; dates in the regional form DD/MM/YYYY HH:MM:SS).
// A null or closed dataset gives []. An error ends the array early. The
// dataset is left after its last row.
Json DataSetParaJsonArray(IDataSet* dataSet);

// Copies the pairs of object into the row being appended or edited: each pair
// goes to the field of its name (ignoring case), with its own value; pairs
// that name no field are skipped. Opens a closed query. False when an argument
// is null or the dataset is not in insert or edit state. With
// JsonSource::FromService the device's own columns and mirrored secrets of the
// query's table are never written. The caller posts the row.
bool JsonParaQuery(Query* query, const Json* object, JsonSource source = JsonSource::Local);
bool JsonParaMemTable(MemTable* table, const Json* object);

// Fills the parameters of a prepared statement from the pairs of object
// (parameter names matched ignoring case): every parameter starts as the empty
// text; null gives SQL NULL; any other value is bound as its text, except a
// text that reads as a regional or ISO date and time after 30/12/1899, holds
// ":" or "/", is longer than 7 characters and is not a non-zero integer,
// which is bound as a stored date-time ("YYYY-MM-DD HH:MM:SS").
bool JsonParaParametros(Statement* statement, const Json* object);

} // namespace zk
