// Stand-ins for online services that later work builds.
