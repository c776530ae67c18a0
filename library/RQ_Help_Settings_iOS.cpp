#include "library/RQ_Help_Settings_iOS.h"
