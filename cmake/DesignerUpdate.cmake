# The address the studio asks for its latest release; a build published elsewhere names its own.
# TMSL_UPDATE_URL overrides it at run time. Tests never contact it.
set(TMSL_UPDATE_RELEASE_URL "https://api.github.com/repos/tamsel/tamsel-studio/releases/latest"
  CACHE STRING "Release-listing address of the studio's self-update")
target_compile_definitions(tmsl_designer PRIVATE "TMSL_UPDATE_RELEASE_URL=\"${TMSL_UPDATE_RELEASE_URL}\"")

# The package digests go through libcrypto when it is there (its SHA-256 uses the processor's SHA
# instructions); without it they fall back to Qt's portable hash.
find_package(OpenSSL QUIET COMPONENTS Crypto)
if(TARGET OpenSSL::Crypto)
  target_link_libraries(tmsl_designer PRIVATE OpenSSL::Crypto)
  target_compile_definitions(tmsl_designer PRIVATE TMSL_HAVE_OPENSSL)
endif()
