#pragma once

#include <QSqlDatabase>
#include <QString>

// Tax kind of the packing-fee item (HSTOCK row "00000000"), "과세" when there is none.
// Uses the data module's connection when none is given.
QString GetTAKEOUT_PREORDER_ADD_AMOUNT_VAT(QSqlDatabase db = QSqlDatabase());
