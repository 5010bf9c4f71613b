#include "common/KUID.h"
