# The AI assistant's pieces of the designer library: API keys live in the platform's credential
# store through qtkeychain (libsecret on Linux, which it loads at run time).
find_package(Qt6Keychain REQUIRED)
target_link_libraries(tmsl_designer PRIVATE Qt6Keychain::Qt6Keychain)

# Hosts of the providers' cloud presets: a build for another region or a proxy names its own. Tests
# never contact them.
set(TMSL_AI_HOST_DEEPSEEK "api.deepseek.com" CACHE STRING "Host of the DeepSeek preset")
set(TMSL_AI_HOST_QWEN "dashscope.aliyuncs.com" CACHE STRING "Host of the DashScope (Qwen) preset")
set(TMSL_AI_HOST_SILICONFLOW "api.siliconflow.cn" CACHE STRING "Host of the SiliconFlow preset")
set(TMSL_AI_HOST_ZHIPU "open.bigmodel.cn" CACHE STRING "Host of the Zhipu (GLM) preset")
set(TMSL_AI_HOST_MOONSHOT "api.moonshot.cn" CACHE STRING "Host of the Moonshot (Kimi) preset")
set(TMSL_AI_HOST_DOUBAO "ark.cn-beijing.volces.com" CACHE STRING "Host of the Volcengine Ark (Doubao) preset")
set(TMSL_AI_HOST_OPENAI "api.openai.com" CACHE STRING "Host of the OpenAI preset")
set(TMSL_AI_HOST_GEMINI "generativelanguage.googleapis.com" CACHE STRING "Host of the Google Gemini preset")
set(ai_host_definitions)
foreach(vendor DEEPSEEK QWEN SILICONFLOW ZHIPU MOONSHOT DOUBAO OPENAI GEMINI)
  list(APPEND ai_host_definitions "TMSL_AI_HOST_${vendor}=\"${TMSL_AI_HOST_${vendor}}\"")
endforeach()
target_compile_definitions(tmsl_designer PRIVATE ${ai_host_definitions})
