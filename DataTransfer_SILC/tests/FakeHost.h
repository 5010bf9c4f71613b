// SPDX-License-Identifier: Apache-2.0
// The host side for programs that run the transfer object without a real host: GetFactoriesWithInterface
// offering one key directory.
#pragma once

namespace Kestrova::fakehost {

// From now on the host offers a directory provider naming `path`; null: it offers nothing.
void OfferKeyDirectory(const char* path);

// How often the offered provider was asked for its directory.
int DirectoryQueries();

}  // namespace Kestrova::fakehost
