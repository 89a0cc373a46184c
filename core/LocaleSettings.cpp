#include "LocaleSettings.h"

namespace tessary {

namespace {
const FixedLocaleSource kFixedDefault;
const ILocaleSource* installed = nullptr;
}  // namespace

const ILocaleSource& DefaultLocaleSource() { return installed ? *installed : kFixedDefault; }

void SetDefaultLocaleSource(const ILocaleSource* source) { installed = source; }

}  // namespace tessary
