// Stand-ins for game-window services that later work builds.
