#include "ContainerImplementations/ObjectBaseList.h"
