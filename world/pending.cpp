// Stand-ins for world-model services that later work builds.
