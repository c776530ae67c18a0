#include "library/RQ_GeomF.h"
