# The server's pictures for views: the cache behind them and Qt Quick's image provider.
target_sources(marlow_ui PRIVATE
  ui/server_pictures.h ui/server_pictures.cpp
)
