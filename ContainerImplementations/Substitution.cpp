#include "ContainerImplementations/Substitution.h"
