// PLACEHOLDER, to be replaced by the WHATWG URL Pattern implementation: matches nothing.
#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {

struct UrlPattern::Impl {
  std::string vazio;
};
std::expected<UrlPattern, UrlPatternError> UrlPattern::create(std::string_view,
                                                              std::optional<std::string_view>,
                                                              UrlPatternOptions) {
  return UrlPattern(std::make_unique<Impl>());
}
std::expected<UrlPattern, UrlPatternError> UrlPattern::create(const UrlPatternInit&,
                                                              UrlPatternOptions) {
  return UrlPattern(std::make_unique<Impl>());
}
UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::UrlPattern(const UrlPattern& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
UrlPattern& UrlPattern::operator=(const UrlPattern& o) {
  impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}
UrlPattern::~UrlPattern() = default;
bool UrlPattern::test(const url::Url&) const { return false; }
const std::string& UrlPattern::protocol() const { return impl_->vazio; }
const std::string& UrlPattern::username() const { return impl_->vazio; }
const std::string& UrlPattern::password() const { return impl_->vazio; }
const std::string& UrlPattern::hostname() const { return impl_->vazio; }
const std::string& UrlPattern::port() const { return impl_->vazio; }
const std::string& UrlPattern::pathname() const { return impl_->vazio; }
const std::string& UrlPattern::search() const { return impl_->vazio; }
const std::string& UrlPattern::hash() const { return impl_->vazio; }
bool UrlPattern::has_regexp_groups() const { return false; }

}  // namespace vantri::plataforma::urlpattern
