//NxA

Root
{
	Scene
	{
		Object = "GameScene"
		{
			Point Light = "PLight"
			{
				Position = 0.000000 -6.000000 3.000000
				Diffuse = 1.000000 1.000000 1.000000
				Brightness = 16.000000
				Range = 20.000000
				Power = 1.000000
			}

			Directional Light = "DLight"
			{
				Diffuse = 0.300000 0.300000 0.300000
				Brightness = 1.000000
			}

			Model Instance = "board"
			{
				Model = "scene/cube"
				Position = 2.000000 0.000000 0.000000
				Rotation = 0.000000 0.000000 0.382683 0.923880
				Scale = 0.600000
			}
		}

		Debug Camera = "GameCamera"
		{
			Position = 0.000000 -8.000000 0.000000
			Range = 0.500000 100.000000 90.000000
		}
	}
}
