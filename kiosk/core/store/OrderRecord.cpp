#include "core/store/OrderRecord.h"

TORDER_REC_AMT ORDER_REC_AMT;
