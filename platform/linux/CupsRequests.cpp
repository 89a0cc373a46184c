#include "CupsRequests.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

namespace tessary::cups {

namespace {

int AsciiLower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool OneOf(ipp_tag_t tag, std::initializer_list<ipp_tag_t> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The description attributes libcups keeps as options of a destination.
constexpr std::array kDescriptionOptions = {
    "auth-info-required",
    "device-uri",
    "marker-change-time",
    "marker-colors",
    "marker-high-levels",
    "marker-levels",
    "marker-low-levels",
    "marker-message",
    "marker-names",
    "marker-types",
    "printer-commands",
    "printer-info",
    "printer-is-shared",
    "printer-is-temporary",
    "printer-make-and-model",
    "printer-mandatory-job-attributes",
    "printer-state",
    "printer-state-change-time",
    "printer-type",
    "printer-is-accepting-jobs",
    "printer-location",
    "printer-state-reasons",
    "printer-uri-supported",
};

bool IsDescriptionOption(const char* name) {
  return std::any_of(kDescriptionOptions.begin(), kDescriptionOptions.end(),
                     [&](const char* option) { return std::strcmp(option, name) == 0; });
}

// An attribute's values as one option value, the way libcups writes them:
// a single text as it is, otherwise the values joined by commas with blanks,
// quotes and backslashes escaped, at most 2047 bytes.
std::string OptionValue(ipp_attribute_t* attr) {
  const ipp_tag_t tag = ippGetValueTag(attr);
  const bool number = OneOf(tag, {IPP_TAG_INTEGER, IPP_TAG_ENUM, IPP_TAG_BOOLEAN, IPP_TAG_RANGE});
  const int count = ippGetCount(attr);
  if (count == 1 && !number) {
    const char* text = ippGetString(attr, 0, nullptr);
    return text ? text : "";
  }
  constexpr std::size_t kLimit = 2047;
  std::string value;
  for (int i = 0; i < count && value.size() < kLimit; ++i) {
    if (i) value += ',';
    char numberText[32] = "";
    switch (tag) {
      case IPP_TAG_INTEGER:
      case IPP_TAG_ENUM:
        std::snprintf(numberText, sizeof numberText, "%d", ippGetInteger(attr, i));
        break;
      case IPP_TAG_BOOLEAN:
        std::snprintf(numberText, sizeof numberText, "%s", ippGetBoolean(attr, i) ? "true" : "false");
        break;
      case IPP_TAG_RANGE: {
        int upper = 0;
        const int lower = ippGetRange(attr, i, &upper);
        if (lower == upper)
          std::snprintf(numberText, sizeof numberText, "%d", lower);
        else
          std::snprintf(numberText, sizeof numberText, "%d-%d", lower, upper);
        break;
      }
      default: {
        const char* text = ippGetString(attr, i, nullptr);
        for (; text && *text && value.size() < kLimit; ++text) {
          if (std::strchr(" \t\n\\'\"", *text)) {
            if (value.size() + 1 >= kLimit) break;
            value += '\\';
          }
          value += *text;
        }
        break;
      }
    }
    const std::size_t room = kLimit - std::min(kLimit, value.size());
    value.append(numberText, std::min(std::strlen(numberText), room));
  }
  return value;
}

struct MemoryReader {
  const std::string& bytes;
  std::size_t offset = 0;
};

ssize_t ReadFromMemory(void* context, ipp_uchar_t* buffer, std::size_t length) {
  auto& reader = *static_cast<MemoryReader*>(context);
  const std::size_t count = std::min(length, reader.bytes.size() - reader.offset);
  std::memcpy(buffer, reader.bytes.data() + reader.offset, count);
  reader.offset += count;
  return static_cast<ssize_t>(count);
}

Answer Failed(Answer::Kind kind, std::string message = {}) {
  Answer answer;
  answer.kind = kind;
  answer.message = std::move(message);
  return answer;
}

void AddRequestingUser(ipp_t* request) {
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
}

void AddAttributes(ipp_t* request, std::span<const char* const> attributes) {
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(attributes.size()), nullptr, attributes.data());
}

}  // namespace

cups_dest_t& Destinations::Add(const char* name, const char* instance) {
  count_ = cupsAddDest(name, instance, count_, &dests_);
  cups_dest_t* dest = Find(name, instance);
  if (!dest) throw std::bad_alloc();
  return *dest;
}

cups_dest_t& Destinations::Copy(const cups_dest_t& dest) {
  count_ = cupsCopyDest(const_cast<cups_dest_t*>(&dest), count_, &dests_);
  cups_dest_t* copy = Find(dest.name, dest.instance);
  if (!copy) throw std::bad_alloc();
  // cupsCopyDest allocates an empty option array that cupsFreeDests never frees.
  if (copy->num_options == 0 && copy->options) {
    std::free(copy->options);
    copy->options = nullptr;
  }
  return *copy;
}

cups_dest_t* Destinations::Find(const char* name, const char* instance) const {
  return cupsGetDest(name, instance, count_, dests_);
}

std::span<cups_dest_t> Destinations::QueueAndInstances(const char* queue) const {
  cups_dest_t* first = Find(queue, nullptr);
  if (!first) return {};
  cups_dest_t* end = dests_ + count_;
  cups_dest_t* last = first;
  while (last != end && CompareIgnoringCase(last->name, first->name) == 0) ++last;
  return {first, last};
}

std::string DestName(const cups_dest_t& dest) {
  std::string name = dest.name ? dest.name : "";
  if (dest.instance) {
    name += '/';
    name += dest.instance;
  }
  return name;
}

int CompareIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = AsciiLower(*a);
    const int y = AsciiLower(*b);
    if (x != y || x == 0) return (x > y) - (x < y);
  }
}

Answer ParseAnswer(const std::string& bytes) {
  Answer answer;
  answer.response.reset(ippNew());
  MemoryReader reader{bytes};
  if (ippReadIO(&reader, ReadFromMemory, 1, nullptr, answer.response.get()) != IPP_STATE_DATA ||
      bytes.size() < 8)
    return Failed(Answer::Kind::Unreachable);

  // The status as the server sent it (bytes 3 and 4): any 16-bit number,
  // most of which are no value of libcups's enumeration.
  const int code = static_cast<unsigned char>(bytes[2]) << 8 | static_cast<unsigned char>(bytes[3]);
  if (code <= IPP_STATUS_OK_EVENTS_COMPLETE) {
    answer.kind = Answer::Kind::Answered;
    return answer;
  }
  if (code == IPP_STATUS_ERROR_NOT_FOUND) return Failed(Answer::Kind::NotFound);
  if (code == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || code == IPP_STATUS_ERROR_INTERNAL)
    return Failed(Answer::Kind::Unreachable);
  ipp_attribute_t* message = ippFindAttribute(answer.response.get(), "status-message", IPP_TAG_TEXT);
  if (const char* text = message ? ippGetString(message, 0, nullptr) : nullptr)
    return Failed(Answer::Kind::Refused, text);
  // The enumeration holds the numbers below 0x2000.
  if (code < 0x2000) return Failed(Answer::Kind::Refused, ippErrorString(static_cast<ipp_status_t>(code)));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(code));
  return Failed(Answer::Kind::Refused, hex);
}

Ipp GetPrintersRequest(bool remote, std::span<const char* const> attributes) {
  Ipp request(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
  AddAttributes(request.get(), attributes);
  AddRequestingUser(request.get());
  if (remote) {
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type", 0);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type-mask",
                  CUPS_PRINTER_DISCOVERED);
  }
  return request;
}

Ipp GetDefaultRequest(std::span<const char* const> attributes) {
  Ipp request(ippNewRequest(IPP_OP_CUPS_GET_DEFAULT));
  AddAttributes(request.get(), attributes);
  AddRequestingUser(request.get());
  return request;
}

Ipp GetPrinterRequest(const std::string& queue, std::span<const char* const> attributes) {
  Ipp request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
  AddAttributes(request.get(), attributes);
  AddRequestingUser(request.get());
  // Every byte of the name is encoded: it only ever names the queue.
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  return request;
}

std::span<const char* const> DestinationAttributes() {
  static constexpr std::array kAttributes = {
      "auth-info-required",
      "device-uri",
      "job-sheets-default",
      "marker-change-time",
      "marker-colors",
      "marker-high-levels",
      "marker-levels",
      "marker-low-levels",
      "marker-message",
      "marker-names",
      "marker-types",
      "printer-commands",
      "printer-defaults",
      "printer-info",
      "printer-is-accepting-jobs",
      "printer-is-shared",
      "printer-is-temporary",
      "printer-location",
      "printer-make-and-model",
      "printer-mandatory-job-attributes",
      "printer-name",
      "printer-state",
      "printer-state-change-time",
      "printer-state-reasons",
      "printer-type",
      "printer-uri-supported",
  };
  return kAttributes;
}

void AddPrintersOf(ipp_t* response, Destinations& printers) {
  ipp_attribute_t* attr = ippFirstAttribute(response);
  while (attr) {
    while (attr && ippGetGroupTag(attr) != IPP_TAG_PRINTER) attr = ippNextAttribute(response);
    if (!attr) break;

    const char* name = nullptr;
    int count = 0;
    cups_option_t* options = nullptr;
    for (; attr && ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = ippNextAttribute(response)) {
      const ipp_tag_t tag = ippGetValueTag(attr);
      const char* attrName = ippGetName(attr);
      if (!attrName || !OneOf(tag, {IPP_TAG_INTEGER, IPP_TAG_ENUM, IPP_TAG_BOOLEAN, IPP_TAG_TEXT,
                                    IPP_TAG_TEXTLANG, IPP_TAG_NAME, IPP_TAG_NAMELANG,
                                    IPP_TAG_KEYWORD, IPP_TAG_RANGE, IPP_TAG_URI}))
        continue;
      if (IsDescriptionOption(attrName)) {
        count = cupsAddOption(attrName, OptionValue(attr).c_str(), count, &options);
      } else if (std::strcmp(attrName, "printer-name") == 0 && tag == IPP_TAG_NAME) {
        name = ippGetString(attr, 0, nullptr);
      } else if (const char* suffix = std::strstr(attrName, "-default");
                 suffix && !StartsWith(attrName, "notify-") && !StartsWith(attrName, "print-quality-") &&
                 OneOf(tag, {IPP_TAG_BOOLEAN, IPP_TAG_ENUM, IPP_TAG_INTEGER, IPP_TAG_KEYWORD,
                             IPP_TAG_NAME, IPP_TAG_RANGE})) {
        const std::string option(attrName, suffix);
        count = cupsAddOption(option.c_str(), OptionValue(attr).c_str(), count, &options);
      }
    }
    if (name) {
      cups_dest_t& dest = printers.Add(name, nullptr);
      cupsFreeOptions(dest.num_options, dest.options);
      dest.num_options = count;
      dest.options = options;
    } else {
      cupsFreeOptions(count, options);
    }
  }
}

bool LeftOutOfList(bool remote, const cups_dest_t& printer) {
  if (!remote) return false;
  const char* type = cupsGetOption("printer-type", printer.num_options, printer.options);
  return type && (std::strtol(type, nullptr, 10) & CUPS_PRINTER_DISCOVERED) != 0;
}

}  // namespace tessary::cups
